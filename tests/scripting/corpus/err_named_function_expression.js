// A function value written in an expression has no name.
var f = function g() { return 1; };
// error: Inline functions definitions cannot have a name at line 2, column 35
