// A do-while body is a block.
var x = 0;
do x++; while (x < 3)
// error: Found identifier when expecting '{' at line 3, column 4
