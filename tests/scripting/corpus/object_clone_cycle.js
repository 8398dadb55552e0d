// An object that contains itself cannot be cloned. The self reference is
// set for the block only, so no cycle is left after the error.
var o = {};
{
    .set(o.self, [o])
    o.clone();
}
// error: Can't clone an object that contains itself at line 6, column 12
