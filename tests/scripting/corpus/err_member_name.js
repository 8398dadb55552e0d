// A member name after a dot is a name, not a keyword.
var a = {};
var b = a.if;
// error: Found 'if' when expecting identifier at line 3, column 11
