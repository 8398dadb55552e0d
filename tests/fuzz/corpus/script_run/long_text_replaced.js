var a = "a"; for (var i = 0; i < 16; i++) a += a;
var r = "b"; for (var i = 0; i < 15; i++) r += r;
var o = {};
for (var i = 0; i < 64; i++) o["t" + i] = r;
var x = a.replace("a", r);
