// An object that contains itself cannot be cloned.
var o = {};
o.self = [o];
var copy = o.clone();
// error: Can't clone an object that contains itself at line 4, column 19
