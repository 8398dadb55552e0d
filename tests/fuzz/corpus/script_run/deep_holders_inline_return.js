var t = "[";
var u = "]";
for (var i = 0; i < 15; i++)
{
    t += t;
    u += u;
}
var s = t + u;
inline function h() { return s.parseAsJSON(); }
h();
h();
