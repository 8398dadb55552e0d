// Statements end with a semicolon, except the last one of a text.
var a = 1
var b = 2
// error: Found 'var' when expecting ';' at line 3, column 1
