// Every Math constant, each as the value it is computed from.
print(Math.PI == 3.141592653589793, Math.E == Math.exp(1), Math.SQRT2 == Math.sqrt(2), Math.SQRT1_2 == Math.sqrt(0.5));
print(Math.LN2 == Math.log(2), Math.LN10 == Math.log(10), Math.LOG10E == Math.log10(Math.E));
print(Math.LOG2E > 1.4426, Math.LOG2E < 1.4427);
// expect: true true true true
// expect: true true true
// expect: true true
