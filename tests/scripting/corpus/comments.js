/* A block comment,
   over two lines. */
var a = 1; // a line comment
/** A documentation comment. */
const var b = 2;
print(a /* inline */ + b);
// A last line comment without newline
// expect: 3
