var log = "";
Synth.deferCallbacks(true);

function onNoteOn()
{
	log += "on" + Message.getNoteNumber() + ":" + Message.getVelocity() + ";";
}
// note-on: 67 90
// expect: log == on67:90;
