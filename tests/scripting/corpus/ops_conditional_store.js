// A conditional expression can be assigned to: the chosen branch is the target.
var a = 1;
var b = 2;
var r = (true ? a : b) = 5;
print(a, b, r);
// expect: 5 2 5
