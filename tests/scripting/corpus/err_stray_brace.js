// A closing brace without a block does not end the text silently.
var a = 1;
}
var b = 2;
// error: Found '}' when expecting eof at line 3, column 1
