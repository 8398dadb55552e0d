// Inline functions: fixed parameters, locals, called before their body is
// read, passed around as values.
print(twice(4));
inline function twice(x)
{
    local y = x * 2;
    return y;
}
inline function nothing(a) { local b = a; }
print(nothing(1));
var f = twice;
print(typeof f, f(5));
inline function count()
{
    for (i = 0; i < 3; i++) {}
    return i;
}
print(count());
// expect: 8
// expect: void
// expect: object 10
// expect: 3
