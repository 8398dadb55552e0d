// A function sees the variables of its caller.
function inner() { return callerValue; }
function outer() { var callerValue = 7; return inner(); }
print(outer());
// expect: 7
