// The names after a comma of a local declaration are vars.
inline function f()
{
    local a = 1, b = 2;
}
// error: Can't declare var statement in inline function at line 4, column 18
