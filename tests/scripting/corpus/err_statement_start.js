// An expression statement cannot start with '!'.
var a = 1;
!a;
// error: Found '!' when expecting a statement at line 3, column 1
