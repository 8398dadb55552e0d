// A var declaration may list several names.
var a = 1, b, c = a + 1;
print(a, b, c);
// expect: 1 undefined 2
