// A collection loop has no var.
var list = [1];
for (var x in list) {}
// error: Found ')' when expecting ';' at line 3, column 19
