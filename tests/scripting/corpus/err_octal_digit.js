// An octal constant holds no 8 or 9.
var a = 017;
var b = 019;
// error: Decimal digit in octal constant at line 3, column 9
