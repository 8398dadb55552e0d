var o = {};
for (var i = 0; i < 5000; i++) o["k" + (i * 7919) % 5000] = i;
var n = 0;
for (k in o) n += o[k];
var t = JSON.stringify(o).parseAsJSON();
var cols = ["", "", "", "", "", "", "", ""];
for (var j = 0; j < 5000; j++) cols[j % 8] += "cell" + j + ";";
var m = {};
for (var j = 0; j < 5000; j++) m["c" + j % 10] += "x";
