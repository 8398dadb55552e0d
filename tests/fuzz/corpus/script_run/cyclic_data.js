var a = [];
a.push(a);
var b = [1, a];
b.push(b);
var o = {self: 0};
o.self = o;
print(a == b, b == b, [a].contains(b), [b].indexOf(a));
switch (a) { case b: print(1); break; default: print(2); }
a.remove(b);
b.pushIfNotAlreadyThere(a);
print(JSON.stringify(o), o.clone());
