// The random functions are never constant expressions.
{
    .lock(Math.randInt(1, 2))
}
// error: lock type must be a constant expression at line 3, column 29
