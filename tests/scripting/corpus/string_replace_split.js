// replace swaps every occurrence left to right; split breaks at the
// separator's first character and keeps empty tokens.
print("a.b.c".replace(".", "::"), "aaa".replace("aa", "b"), "abc".replace("", "x"), "Abc".replace("a", "z"));
print("x".replace("x", "xx"), "[" + "aa".replace("a", "") + "]", "\u00e9t\u00e9".replace("\u00e9", "e"));
print("a,,b".split(","), "a, b,c".split(", "), "abc".split(""));
print("".split(","), ",a,".split(","), "abc".split("-"), "".split(""));
// expect: a::b::c ba abc Abc
// expect: xx [] ete
// expect: ["a", "", "b"] ["a", " b", "c"] ["a", "b", "c"]
// expect: void ["", "a", ""] ["abc"] void
