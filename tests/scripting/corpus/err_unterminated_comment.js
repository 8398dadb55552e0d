// A block comment must end; the error points at its start.
var a = 1; /* open
var b = 2;
// error: Unterminated '/*' comment at line 2, column 12
