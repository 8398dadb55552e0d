// Literals and parseFloat give the nearest double, down to the smallest
// subnormal numbers.
print(5e-324 > 0, 1e-310 > 0, 5e-324 / 2, 1e-310 * 1e300);
print(parseFloat("5e-324") > 0, parseFloat("1e-310") == 1e-310, Integer.parseFloat("2.5e-320") > 0);
print(9007199254740993.0 == 9007199254740992.0, 1.7976931348623157e308 * 10, 2.2250738585072014e-308 / 4 > 0);
// expect: true true 0.0 9.999999999999969e-11
// expect: true true true
// expect: true inf true
