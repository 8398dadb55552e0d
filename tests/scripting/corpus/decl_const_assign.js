// A constant cannot be assigned.
const var c = 1;
c = 2;
// error: Can't assign to this expression! at line 3, column 1
