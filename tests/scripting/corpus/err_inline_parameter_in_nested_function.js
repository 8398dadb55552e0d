// A function value inside an inline function reaches its parameters only through captures.
inline function f(a)
{
    return function() { return a; };
}
// error: Can't reference inline function parameters in nested function body at line 4, column 32
