// Scoped statements come first in their block.
{
    var x = 1;
    .set(x, 2)
    x = 3;
}
// error: Scoped block statements must be added at the scope start. at line 5, column 5
