// while, do-while and for loops with break and continue.
var i = 0;
var s = "";
while (i < 5)
{
    i++;
    if (i == 2)
        continue;
    if (i == 4)
        break;
    s = s + i;
}
print(s);
var n = 0;
do
{
    n++;
} while (n < 0)
print(n);
var total = 0;
for (k = 0; k < 4; k++)
    total += k;
print(total, k);
for (var m = 0;; m++)
{
    if (m == 3)
        break;
}
print(m);
// expect: 13
// expect: 1
// expect: 6 4
// expect: 3
