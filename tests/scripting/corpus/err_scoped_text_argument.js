// The text forms of scoped statements take one literal.
{
    .defer(x)
}
// error: Found identifier when expecting literal at line 3, column 12
