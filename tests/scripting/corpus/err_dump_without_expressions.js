// A dump statement needs expressions.
{
    .dump()
    var a = 1;
}
// error: expected expressions at line 4, column 5
