// Appends written as assignments and cuts along long texts (which texts of
// more than a few dozen bytes keep an index for), with longer characters.
var s = "";
for (var i = 0; i < 500; i++)
    s = s + i % 10 + "\u00e9";
print(s.length, s.substring(996, 1000), s.indexOf("9\u00e90"), s.lastIndexOf("0\u00e9"), s.charAt(999));

var parts = "";
var at = 0;
while (at < s.length)
{
    parts = parts + s.substring(at, at + 2) + "|";
    at += 200;
}
print(parts);

reg r = "head-";
for (var j = 0; j < 100; j++)
    r = r + "\u20ac" + j;
print(r.length, r.substring(5, 9), r.lastIndexOf("\u20ac99"), r.indexOf("absent"), r.substring(-5, 6));

inline function cut(text, n)
{
    local out = "";
    local k = 0;
    while (k < n)
    {
        out = out + text.substring(k * 50, k * 50 + 3) + ",";
        k++;
    }
    return out;
}
print(cut(s, 4));

function onControl(component, value)
{
    local line = "start";
    local m = 0;
    while (m < 40)
    {
        line = line + "\u00e4" + m;
        m++;
    }
    print(line.length, line.substring(80, 85), line.indexOf("\u00e439"));
}
// callback: onControl 2
// run: onControl
// expect: 1000 8é9é 18 980 é
// expect: 0é|0é|0é|0é|0é|
// expect: 295 €0€1 292 -1 head-€
// expect: 0é1,5é6,0é1,5é6,
// expect: 115 28ä29 112
