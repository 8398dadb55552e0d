// The operator ladder: logic operators share one level, everything after a
// shift is its right operand.
var a = 1;
var b = 2;
var c = 3;
print(a + b * c, (a + b) * c, 10 - 4 - 3);
print(6 & 3 | 8, 6 ^ 3, 1 << 2 + 1 == 3);
print(1 == 1 & 0, 2 < 3 == 1);
print(a < b ? "less" : "more", a > b ? 1 : b > c ? 2 : 3);
print(-a, !0, !a, - -a);
// expect: 7 9 3
// expect: 10 5 2
// expect: 0 true
// expect: less 3
// expect: -1 true false 1
