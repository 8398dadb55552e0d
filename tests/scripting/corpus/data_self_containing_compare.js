// Arrays that contain themselves compare without end of recursion: equal
// unless some pair of elements differs.
var a = [];
a.push(a);
var b = [];
b.push(b);
print(a == b, a != b, a === b, [a].indexOf(b), [a].contains(b));
var matched = "none";
switch (a)
{
    case b:
        matched = "b";
        break;
    default:
        matched = "default";
}
print(matched);
var c = [1];
c.push(c);
var d = [2];
d.push(d);
print(c == d, [c].indexOf(d));
a = b;
print(a == b);
// expect: true false true 0 true
// expect: b
// expect: false -1
// expect: true
