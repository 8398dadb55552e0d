// The hash sign is a token that no statement accepts.
var a = 1;
#define b
// error: Found '#' when expecting a statement at line 3, column 1
