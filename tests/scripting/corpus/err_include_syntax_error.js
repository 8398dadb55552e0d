// A syntax error in an included file points into that file.
var a = 1;
include("%CORPUS%/include/Broken.js");
// error: Found ';' when expecting an expression at line 3, column 9
