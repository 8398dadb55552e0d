// A unicode escape takes four hexadecimal digits.
var s = "\u12x4";
// error: Syntax error in unicode escape sequence at line 2, column 9
