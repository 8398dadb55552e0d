// The statement parser has no rule for extern blocks.
extern "C" { var a; }
// error: Found 'extern' when expecting a statement at line 2, column 1
