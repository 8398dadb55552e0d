// Numbers read from the start or the end of a text, and the text's hash.
print("42abc".getIntValue(), "abc".getIntValue(), "  -17x".getIntValue(), "+8".getIntValue(), "99999999999".getIntValue());
print("abc12".getTrailingIntValue(), "abc".getTrailingIntValue(), "x-5".getTrailingIntValue(), "7".getTrailingIntValue(), "1a".getTrailingIntValue());
print("abc".hash() == "abc".hash(), "abc".hash() == "abd".hash());
// expect: 42 0 -17 8 99999999999
// expect: 12 0 -5 7 0
// expect: true false
