function f(n) { return n == 0 ? 0 : 1 + f(n - 1); }
print(f(100));
function g(n) { return [n].map(g); }
g(0);
