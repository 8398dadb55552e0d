// A function value nested deeper inside an inline function is still cut off
// from the inline function's parameters.
inline function f(a)
{
    return function() { return function() { return a; }; };
}
// error: Can't reference inline function parameters in nested function body at line 5, column 52
