// The engine sets no time limit of its own: a long loop runs to its end.
var n = 0;
for (var i = 0; i < 3000000; i++)
    n += 1;
print(n);
// expect: 3000000
