var t = "[";
var u = "]";
for (var i = 0; i < 15; i++)
{
    t += t;
    u += u;
}
var s = t + u;
print(s.parseAsJSON() == 0, !s.parseAsJSON());
[1].forEach(function(x) { return s.parseAsJSON(); });
