// Arrow functions with one bare name and with a parameter list.
var inc = x => x + 1;
var sum = (a, b) => { return a + b; };
print(inc(1), sum(2, 3));
// expect: 2 5
