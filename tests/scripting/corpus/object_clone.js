// clone copies arrays and objects deeply; dump does nothing.
var a = [1, [2, 3]];
var b = a.clone();
b[0] = 9;
b[1][0] = 8;
print(a, b);
var o = {inner: {x: 1}, list: [1]};
var p = o.clone();
p.inner.x = 2;
p.list[0] = 5;
print(o, p);
print((5).clone(), "text".clone(), o.dump(), Object.dump(1, 2));
// expect: [1, [2, 3]] [9, [8, 3]]
// expect: {"inner": {"x": 1}, "list": [1]} {"inner": {"x": 2}, "list": [5]}
// expect: 5 text undefined undefined
