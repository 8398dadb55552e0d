// Object keys are names or texts.
var o = {1: 2};
// error: Found literal when expecting identifier at line 2, column 10
