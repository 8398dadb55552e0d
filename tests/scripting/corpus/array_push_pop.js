// push, pushIfNotAlreadyThere and pop change the one array every holder shares.
var a = [1, 2];
print(a.push(), a.push(3, 4), a.length);
print(a.pop(), a.pop(), a);
var e = [];
print(e.pop(), e.length);
var b = [1];
var alias = b;
print(b.pushIfNotAlreadyThere(1, 2, 2), alias);
print(Array.push(1), Array.pop(), Array.pushIfNotAlreadyThere(1));
// expect: 2 4 4
// expect: 4 3 [1, 2]
// expect: void 0
// expect: 2 [1, 2]
// expect: void void void
