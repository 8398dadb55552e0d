// Object and array literals, trailing commas, member and element access.
var o = {a: 1, "b c": 2,};
var list = [1, 2, 3,];
print(o.a, o["b c"], list[1], list.length);
o.d = 4;
list[5] = 6;
print(o.d, list.length, list[4], list[7]);
var nested = {inner: {items: [1, {deep: 5}]}};
print(nested.inner.items[1].deep);
// expect: 1 2 2 3
// expect: 4 6 undefined void
// expect: 5
