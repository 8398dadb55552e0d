// A name keeps its storage kind: exec parses without the pre-parse pass, so
// the register meets the variable the first line made.
var v = 1;
exec("reg v = 2;");
// error: Identifier v is already defined as variable at line 1, column 7
