// eval and exec run texts at run time.
var a = 2;
print(eval("a * 3"));
exec("var b = a + 1;");
print(b);
// expect: 6
// expect: 3
