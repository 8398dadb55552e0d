// Locals belong to inline functions and callbacks.
local x = 1;
// error: Cannot define local variables outside of inline functions or callbacks. at line 2, column 7
