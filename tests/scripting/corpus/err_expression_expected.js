// An initialiser must be an expression.
var a = ;
// error: Found ';' when expecting an expression at line 2, column 9
