// A callback method needs something it can call.
var a = [1];
a.map(5);
// error: not a function at line 3, column 6
