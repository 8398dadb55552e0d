var t = "[";
var u = "]";
for (var i = 0; i < 15; i++)
{
    t += t;
    u += u;
}
var s = t + u;
for (var r = 0; r < 2; r++) { var c = r == 0 ? s.parseAsJSON() : 0; var f = function [c]() { return 1; }; c = 0; }
