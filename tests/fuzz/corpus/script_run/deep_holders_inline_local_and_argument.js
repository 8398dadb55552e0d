var t = "[";
var u = "]";
for (var i = 0; i < 15; i++)
{
    t += t;
    u += u;
}
var s = t + u;
inline function g(a) { local l = s.parseAsJSON(); return 1; }
g(s.parseAsJSON());
