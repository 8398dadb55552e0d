// There is no new operator.
var a = new Object();
// error: new is not supported anymore at line 2, column 13
