// Number literals: decimal, hexadecimal and octal integers, doubles.
print(0x1F, 0XfF, 012, 0, 12);
print(12.0, 12e0, .5, 1.5e2, 2.5E-1, 1.);
print(9223372036854775807);
print(typeof 1, typeof 1.5);
// expect: 31 255 10 0 12
// expect: 12.0 12.0 0.5 150.0 0.25 1.0
// expect: 9223372036854775807
// expect: number number
