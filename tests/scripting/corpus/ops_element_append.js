// Appends to array elements, written with += and as a sum that starts with
// the element, change the element alone: a text read from it before, an
// element whose tail changes it, nested arrays and numbers behave as a copy
// would.
var cols = ["a", "b"];
var kept = cols[0];
var alias = cols;
for (var i = 0; i < 3; i++)
{
    cols[0] += i;
    cols[1] = cols[1] + i + "-";
}
var k = 1;
cols[k] += "!";
print(cols[0], cols[1], kept, alias[0]);
var m = [["x", "y"]];
m[0][1] += "z";
m[0][1] = m[0][1] + "w";
var n = [1, "p"];
n[0] += 2;
n[1] += 2;
print(m[0][1], n[0], n[1]);
var z = ["s"];
function change() { z[0] = "other"; return "t"; }
z[0] += change();
z[0] += change();
var w = ["s"];
var before = w;
function replace() { w = ["new"]; return "t"; }
w[0] += replace();
print(z[0], w[0], before[0]);
// expect: a012 b0-1-2-! a a012
// expect: yzw 3 p2
// expect: stt st s
