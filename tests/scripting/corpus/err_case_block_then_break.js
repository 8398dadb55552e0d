// A case body written as a block ends at its brace.
switch (1)
{
    case 1: { }
    break;
}
// error: Found 'break' when expecting '}' at line 5, column 5
