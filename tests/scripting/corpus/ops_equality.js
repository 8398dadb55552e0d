// Loose and strict equality.
print(1 == 1.0, 1 === 1.0, "1" == 1, "1" === 1, 1 !== 1);
print(undefined == 0, undefined === undefined);
var o = {};
print(o == o, {} == {});
// expect: true false true false false
// expect: true true
// expect: true false
