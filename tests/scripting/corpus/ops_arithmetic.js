// Integer and double operations.
print(1 + 2, 1 + 2.0, 1 / 2, 7 % 3, 7 % 2.6);
print(5 / 0, 5 % 0);
print(undefined + 1, -1 >>> 0, 1 << 33, 16 >> 2);
print("n" + 1, 1 + "n", "n" + undefined);
// expect: 3 3.0 0.5 1 1
// expect: inf inf
// expect: 1 -1 2 4
// expect: n1 1n nundefined
