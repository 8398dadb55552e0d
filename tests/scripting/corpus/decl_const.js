// Constants are known before their declaration is reached (the whole text
// is parsed before it runs, so the value is the parser's placeholder).
print(later);
const var later = 5;
print(later);
const var list = [1, 2];
list[0] = 7;
print(list);
const first = 1;
print(first);
// expect: uninitialised
// expect: 5
// expect: [7, 2]
// expect: 1
