var a = [];
for (var i = 0; i < 300; i++)
{
    a.insert(i % 3 == 0 ? 0 : Math.floor(a.length / 2), i, {k: i}, [i]);
    if (i % 5 == 0) a.removeElement(i % 7 == 0 ? 0 : a.length - 1);
    if (i % 11 == 0) a.pop();
    if (i % 13 == 0) a.remove(i - 13);
}
var b = [1, 'x', 1, 2, 1, [1], {v: 1}];
b.remove(1); b.remove('x'); b.remove(b[3]);
var c = [1]; for (var i = 0; i < 12; i++) c.concat(c, [i], c);
var d = [1, 2]; d.concat(d); d.concat([3], 4, d);
print(a.length, a.indexOf(150), a.contains(7), b, c.length, d, [1, 2.0, '2', true].indexOf(2, 0, 1));
