// A tilde is no token.
var a = 1;
var b = ~a;
// error: Unexpected character '~' in source at line 3, column 9
