// A name keeps its storage kind.
global g = 1;
var g = 2;
// error: Identifier g is already defined as global variable at line 3, column 7
