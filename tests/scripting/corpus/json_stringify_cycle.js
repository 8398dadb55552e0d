// An object that contains itself has no JSON text. The back reference is
// set for the block only, so no cycle is left after the error.
var list = [1, 0];
{
    .set(list[1], {back: list})
    JSON.stringify(list);
}
// error: Can't stringify an object that contains itself at line 6, column 19
