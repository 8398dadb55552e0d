// Function values, statement-level definitions, recursion and arguments.
function fib(n)
{
    if (n < 2)
        return n;
    return fib(n - 1) + fib(n - 2);
}
print(fib(15));
var add = function(a, b) { return a + b; };
print(add(2, 3), add(2));
function args(a, b) { return b; }
print(args(1, 2, 3));
// expect: 610
// expect: 5 2
// expect: 2
