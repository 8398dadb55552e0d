// Assigning a name that was never declared is an error.
var a = 1;
b = 2;
// error: Unqualified assignments are not supported anymore. Use `var` or `const var` or `reg` for definitions at line 3, column 1
