// A function value inside an inline function reaches its locals only through captures.
inline function f()
{
    local t = 1;
    return function() { return t; };
}
// error: Can't reference local variables in nested function body at line 5, column 32
