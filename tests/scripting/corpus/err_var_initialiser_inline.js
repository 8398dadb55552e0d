// A for loop inside an inline function cannot declare its counter with var.
inline function f()
{
    for (var i = 0; i < 2; i++) {}
}
// error: Can't use var initialiser inside inline function at line 4, column 14
