// A block must be closed.
if (true)
{
    var b = 1;
// error: Found eof when expecting '}' at line 5, column 1
