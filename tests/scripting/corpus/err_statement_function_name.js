// A function defined as a statement needs a name.
function (a) { return a; }
var x = 1;
// error: Functions defined at statement-level must have a name at line 3, column 1
