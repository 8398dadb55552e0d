// Assignment is right-associative; compound assignments and increments.
var a;
var b;
a = b = 3;
print(a, b);
a += 2;
b -= 1;
print(a, b);
a *= 3;
a /= 5;
print(a);
var i = 5;
i %= 3;
print(i);
i <<= 3;
print(i);
i >>= 1;
i |= 1;
i &= 7;
i ^= 2;
print(i);
var j = 1;
print(j++, j, ++j, j--, --j);
// expect: 3 3
// expect: 5 2
// expect: 3.0
// expect: 2
// expect: 16
// expect: 3
// expect: 1 2 3 3 1
