// Inline functions do not nest.
inline function f()
{
    inline function g() {}
}
// error: No nested inline functions allowed. at line 4, column 12
