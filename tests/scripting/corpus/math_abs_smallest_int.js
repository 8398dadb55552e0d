// The absolute value of the smallest int does not stay negative.
print(Math.abs(-2147483648), Math.abs(1 << 31), Math.abs(-2147483647), Math.abs(-5), Math.abs(7));
print(Math.abs(-2147483648) > 0, Math.abs(1 << 31) > 0);
// expect: 2.147483648e9 2.147483648e9 2147483647 5 7
// expect: true true
