// contains and indexOf compare loosely (an int equals its text) unless
// indexOf is strict; the search starts at the start index.
var a = [1, "1", 2.5];
print(a.contains(2.5), a.contains("2.5"), a.contains(3));
print(a.indexOf("1"), a.indexOf("1", 0, 1), a.indexOf(1, 1), a.indexOf(1, 5), a.indexOf(1, -3));
print(Array.contains(1), Array.indexOf(1));
// expect: true true false
// expect: 0 1 1 -1 0
// expect: false -1
