// An index no int holds (an infinity, NaN, a huge number) names no element:
// reading it gives undefined, storing or appending there changes nothing.
var c = ["a", "b"];
var i = 1;
c[(i++) % 0] += "x";
c[1 / 0] += "y";
c[-1 / 0] = "z";
c[1e20] = "w";
print(c.length, c[0], c[1], c[0 / 0], c[1e20]);
// expect: 2 a b void void
