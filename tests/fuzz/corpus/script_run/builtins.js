var a = [3, 1, 2];
a.sort(function(x, y) { return x - y; });
var s = JSON.stringify({"k": a, "t": "x".replace("x", "y")});
print(s.split(","), Math.pow(2, 10), Integer.parseInt("0x1F"));
