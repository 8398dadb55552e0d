// typeof binds to its own operand only.
var f = function() {};
print(typeof 1 + 1, typeof "s", typeof f, typeof [], typeof {});
// expect: number1 string function object object
