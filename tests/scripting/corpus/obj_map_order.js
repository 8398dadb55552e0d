// An object used as a map keeps its keys in the order they were first set,
// however many it holds: a key set again keeps its place, and a for in loop,
// JSON text and the text read back show that order; a repeated key of JSON
// text keeps the first place and the last value.
var o = {};
for (var i = 0; i < 3000; i++)
    o["k" + (i * 7919) % 3000] = i;
o["k5"] = "again";
o.k7 = "member";
var names = [];
for (k in o)
    names.push(k);
print(names.length, names[0], names[1], names[2999], o.k5, o["k7"], o["k" + 2999], o.missing);
var back = JSON.stringify(o).parseAsJSON();
var same = 0;
var j = 0;
for (k in back)
    same += k == names[j++] ? 1 : 0;
print(same, back.k5, back["k7"]);
var dup = '{"a": 1, "b": 2, "a": 3}'.parseAsJSON();
print(dup);
// expect: 3000 k0 k1919 k1081 again member 1321 void
// expect: 3000 again member
// expect: {"a": 3, "b": 2}
