// A string literal must end before the text does.
var s = 'open;
var t = 1;
// error: Unexpected EOF in string constant at line 2, column 9
