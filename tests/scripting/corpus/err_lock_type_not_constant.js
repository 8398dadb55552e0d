// The lock type is computed while parsing, so it must not need a scope.
var type = 1;
{
    .lock(type)
}
// error: lock type must be a constant expression at line 4, column 15
