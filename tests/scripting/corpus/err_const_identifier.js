// A constant needs a name.
const var = 5;
// error: Expected identifier for const var declaration at line 2, column 11
