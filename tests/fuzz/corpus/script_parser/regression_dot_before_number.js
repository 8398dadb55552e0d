// Integer and double arithmetic, precedence and grouping.
var a = 1|root. 3;
print(a);
print((1 + 2) * 3);
print(7 % 4, 10 - 2 - 3);
print(1.5 * 2);
print(-a, !0, !a);
