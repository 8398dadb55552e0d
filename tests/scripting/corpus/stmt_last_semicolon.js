// The last statement of a text may leave out its semicolon.
var a = 1;
print(a)
// expect: 1
