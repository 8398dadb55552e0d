// A name keeps its storage kind: the pre-parse pass made x a constant.
var x = 1;
const var x = 2;
// error: Identifier x is already defined as const variable at line 2, column 7
