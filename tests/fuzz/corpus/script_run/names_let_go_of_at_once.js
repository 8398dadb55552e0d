var held = {}; for (var i = 0; i < 2000; i++) held['a' + (1000000 + i)] = i;
var p = {}; var n = 0;
for (var i = 0; i < 200000; i++) { var v = p['k' + (1000000 + i)]; if (i % 1000 == 0) p['q' + (2000000 - i)] = i; }
var o = {}; for (var i = 0; i < 70000; i++) o['name' + i] = i;
var back = JSON.stringify(o).parseAsJSON(); print(back.name69999);
