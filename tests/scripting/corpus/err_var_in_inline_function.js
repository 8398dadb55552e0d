// Inline functions use local, not var.
inline function f()
{
    var x = 1;
}
// error: Can't declare var statement in inline function at line 4, column 9
