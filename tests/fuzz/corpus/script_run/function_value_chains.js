var base = function(a) { var keep = a; return 1; };
var f = 0;
for (var i = 0; i < 2000; i++) { var g = base.clone(); g.prev = f; f = g; }
g = 0; f = 0;
for (var i = 0; i < 2000; i++) { var h = function [f]() { return 1; }; f = h.clone(); }
var s = 0;
for (var i = 0; i < 2000; i++) { var k = base.clone(); k(s); s = k; }
base.keep = s;
s = 0;
