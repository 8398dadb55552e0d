// An index is the nearest int, and NaN names no element: reading one beyond
// the int range gives undefined, storing below the start changes nothing,
// and storing far past the end ends the script, as any such store does.
var c = ["a", "b"];
var nan = Math.sqrt(-1);
c[nan] += "x";
c[-1e300 * 1e300] = "z";
c[-1e20] += "w";
c[-4294967297] = "v";
print(c.length, c[0], c[1], c[nan], c[1e20], c[1 / 0], c[4294967297]);
var i = 1;
c[(i++) % 0] = "u";
// expect: 2 a b void void void void
// error: Out of memory at line 12, column 2
