// A callback definition lists as many parameters as the callback was registered with.
function onControl(a, b, c)
{
}
// callback: onControl 2
// error: Found ',' when expecting ')' at line 2, column 24
