var log = "";

function onNoteOn()
{
	log += "on" + Message.getNoteNumber() + ";";
}
function onNoteOff()
{
	log += "off;";
}
function onController()
{
	log += "cc" + Message.getControllerNumber() + ";";
}
// note-on: 60 100
// note-off: 60
// controller: 1 20
// expect: log == on60;off;cc1;
