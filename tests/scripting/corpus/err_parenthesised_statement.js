// A statement that starts with a parenthesis is one factor.
var a = 1;
(a) + 1;
// error: Found '+' when expecting ';' at line 3, column 5
