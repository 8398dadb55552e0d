var t = "[";
var u = "]";
for (var i = 0; i < 15; i++)
{
    t += t;
    u += u;
}
var s = t + u;
for (x in [s.parseAsJSON()]) {}
switch (1) { case s.parseAsJSON(): break; }
