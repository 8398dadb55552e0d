const var K = Content.addKnob("K", 0, 0);

function onNoteOff()
{
	var x = ;
}
// error: 2 onNoteOff() - Line 3, column 10: Found ';' when expecting an expression
