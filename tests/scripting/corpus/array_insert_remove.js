// insert places values one after the other or appends them; remove drops
// every loosely equal element; removeElement ignores indexes outside.
var a = [1, 2, 3];
a.insert(1, "x", "y");
print(a);
var b = [1, 2];
b.insert(-1, 7);
b.insert(b.length, 8, 9);
b.insert(2147483647, 10, 11);
print(b);
var c = [1, 2, 1];
c.remove(1);
print(c);
var d = [1, "1", 2];
d.remove("1");
print(d);
var e = [1, 2, 3];
e.removeElement(-1);
e.removeElement(3);
print(e);
e.removeElement(0);
print(e);
// expect: [1, "x", "y", 2, 3]
// expect: [1, 2, 7, 8, 9, 10, 11]
// expect: [2]
// expect: [2]
// expect: [1, 2, 3]
// expect: [2, 3]
