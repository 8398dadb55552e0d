// Captured variables are taken when the function value is evaluated, and
// the same function object is given every time.
var makers = [];
for (i = 0; i < 2; i++)
{
    var v = i * 10;
    makers[i] = function [v]() { return v; };
}
print(makers[0](), makers[1]());
// expect: 10 10
