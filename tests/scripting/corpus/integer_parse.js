// Integer parsing: decimal text, hexadecimal after 0x, octal after a 0.
print(Integer.parseInt(3.9), Integer.parseInt(-3.9), Integer.parseInt("42abc"), Integer.parseInt("0x1F"));
print(Integer.parseInt("010"), Integer.parseInt("0X1F"), Integer.parseInt(""), Integer.parseInt("  12  "));
print(Integer.parseInt("-17"), Integer.parseInt("+5"), Integer.parseInt("abc"), Integer.parseInt("08"));
print(Integer.parseInt("0xffffffffff"), Integer.parseInt(7), Integer.parseInt(true));
print(Integer.parseFloat("2.5xyz"), Integer.parseFloat(7), Integer.parseFloat("abc"), Integer.parseFloat(" -1.25 "));
print(parseInt("0x10"), parseFloat("1.5"));
// expect: 3 -3 42 31
// expect: 8 1 0 12
// expect: -17 5 0 0
// expect: 1099511627775 7 1
// expect: 2.5 7.0 0.0 -1.25
// expect: 16 1.5
