// A constant is declared once per namespace.
const var x = 1;
const var x = 2;
// error: Duplicate const var declaration. at line 3, column 11
