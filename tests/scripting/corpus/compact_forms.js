// Token pairs the compact form must keep apart, and keywords that need a
// blank after them.
var a = 5;
var b = 2;
print(a - -b, a - - -b);
print(a + ++b, b, a - --b, b);
print(a- -1, 1 - -1);
var o = {key: 1};
for (k in o)
    print(k);
print(typeof a, 0x10 + 012, 2.0 / 4);
var s = 'say "hi"\\ \\/ and
more';
print(s);
function f(x)
{
    if (x > 0)
        return x;
    else
        return -x;
}
print(f(-3));
// expect: 7 3
// expect: 8 3 3 2
// expect: 6 2
// expect: key
// expect: number 26 0.5
// expect: say "hi"\ \/ and
// expect: more
// expect: 3
