// A name keeps its storage kind.
reg r = 1;
var r = 2;
// error: Identifier r is already defined as register variable at line 3, column 7
