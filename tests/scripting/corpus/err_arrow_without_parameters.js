// An arrow function needs a parameter.
var f = () => 1;
// error: Found ')' when expecting an expression at line 2, column 10
