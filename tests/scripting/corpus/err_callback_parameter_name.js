// Callback parameters are names.
function onNoteOn(1)
{
}
// callback: onNoteOn 1
// error: Found literal when expecting identifier at line 2, column 19
