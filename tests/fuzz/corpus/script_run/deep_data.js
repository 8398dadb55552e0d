var head = 0;
for (var i = 0; i < 30000; i++)
    head = {v: i, n: head};
var a = [];
for (var i = 0; i < 30000; i++)
    a = [a, i];
var b = a.clone();
print(a == b, [a].indexOf(b), JSON.stringify(a[1]).length);
head = a;
a = 0;
