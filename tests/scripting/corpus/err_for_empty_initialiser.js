// A for loop needs an initialiser.
for (;;) {}
// error: Found ';' when expecting an expression at line 2, column 6
