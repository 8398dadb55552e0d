// Case-sensitive searches and the parts before and after an occurrence.
var s = "a-b-c";
print(s.indexOf("-"), s.indexOf(""), s.indexOf("x"), s.indexOf("B"), s.lastIndexOf("-"), s.lastIndexOf("x"));
print(s.contains("b-"), s.contains(""), s.contains("B"));
print(s.fromFirstOccurrenceOf("-"), "[" + s.fromFirstOccurrenceOf("x") + "]", s.fromFirstOccurrenceOf(""));
print(s.fromLastOccurrenceOf("-"), s.fromLastOccurrenceOf("x"));
print(s.upToFirstOccurrenceOf("-"), s.upToFirstOccurrenceOf("x"), s.upToLastOccurrenceOf("-"), s.upToLastOccurrenceOf("x"));
// expect: 1 0 -1 -1 3 -1
// expect: true true false
// expect: b-c [] a-b-c
// expect: c a-b-c
// expect: a a-b-c a-b a-b-c
