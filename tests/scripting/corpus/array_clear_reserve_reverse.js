// clear empties the shared array; reserve adds nothing, even when asked for
// far too much; reverse works in place.
var a = [1, 2, 3];
var alias = a;
a.clear();
print(alias, alias.length);
a.reserve(100);
a.reserve(-5);
a.reserve(2147483647);
print(a.length);
a.push(1, 2, 3);
a.reverse();
print(alias);
print(Array.clear(), Array.reserve(3), Array.reverse());
// expect: [] 0
// expect: 0
// expect: [3, 2, 1]
// expect: void void void
