// Case changes, trimming, capitals per word and words split at capitals
// and digit runs.
print("MiXed".toLowerCase(), "MiXed".toUpperCase(), "[" + "  pad \t\n".trim() + "]");
print("hello  world".capitalize(), "x".capitalize(), "[" + "".capitalize() + "]", " lead".capitalize());
print("myValue2x".splitCamelCase(), "hello World".splitCamelCase());
print("ABCdef12".splitCamelCase(), "a\tb\nC".splitCamelCase(), "".splitCamelCase());
print("a".concat(1, true), "a".concat(), "a".concat([1, 2].length, "b"));
// expect: mixed MIXED [pad]
// expect: Hello  World X []  Lead
// expect: ["my", "Value", "2x"] ["hello", "World"]
// expect: ["ABCdef", "12"] ["ab", "C"] []
// expect: a11 a a2b
