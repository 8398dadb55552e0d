// JSON text of values; true is the integer 1.
print(JSON.stringify(1), JSON.stringify(2.5), JSON.stringify("a\"b"), JSON.stringify(true), JSON.stringify(undefined));
print(JSON.stringify(1 / 4), JSON.stringify([]));
print(trace({b: [1]}) == JSON.stringify({b: [1]}));
// expect: 1 2.5 "a\"b" 1 undefined
// expect: 0.25 []
// expect: true
