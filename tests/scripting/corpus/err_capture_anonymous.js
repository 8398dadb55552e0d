// Captures name variables.
var a = {b: 1};
var f = function [a.b]() { return 1; };
// error: Can't capture anonymous expressions at line 3, column 22
