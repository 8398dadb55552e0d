// Inline functions take a fixed number of arguments.
inline function f(a, b) { return a + b; }
f(1);
// error: Inline function call f: parameter amount mismatch: 1 (Expected: 2) at line 3, column 4
