// Constants are declared at the top level or in a namespace block.
function f()
{
    const var x = 1;
}
// error: const var declaration must be on global level at line 4, column 15
