// "+=" on an element whose index is computed appends as the sum and store
// would: the object and the index are read for the element and again for
// the store, a text read before keeps its value, and a right side that
// changes the element or the array stores the sum where the index then
// leads.
var cols = ["", "", ""];
var kept = cols[1];
for (var j = 0; j < 9; j++)
    cols[j % 3] += j;
cols[1 + 1] += "!";
print(cols[0], cols[1], cols[2], kept.length);
var a = ["x", "y", "w"];
var i = 0;
a[i++] += "z";
var calls = 0;
function at() { calls++; return 0; }
a[at()] += "q";
print(a[0], a[1], a[2], i, calls);
var z = ["s", "t"];
function change() { z[0 * 1] = "other"; return "u"; }
z[0 * 1] += change();
var w = ["s"];
var before = w;
function replace() { w = ["new"]; return "v"; }
w[0 * 1] += replace();
print(z[0], w[0], before[0]);
var m = {};
var names = ["a", "b"];
for (var j = 0; j < 4; j++)
    m[names[j % 2]] += "" + j;
var n = [1, "p", [2]];
n[0 * 1] += 2;
n[2 - 1] += 2;
n[1 + 1][0 * 1] += "r";
var past = ["e"];
past[1 + 1] += "f";
print(m.a, m.b, n[0], n[1], n[2][0], past.length, past[2]);
// expect: 036 147 258! 0
// expect: xq xz w 2 2
// expect: su sv s
// expect: 02 13 3 p2 2r 3 f
