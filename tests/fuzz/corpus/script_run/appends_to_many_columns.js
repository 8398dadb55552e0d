// A table of more columns than short texts are kept, built cell by cell.
var cols = [];
for (var c = 0; c < 40; c++)
    cols.push("");
for (var j = 0; j < 100000; j++)
    cols[j % 40] += "cell " + j + (j % 7 == 0 ? "\u00e9;" : ";");
var total = 0;
for (var c = 0; c < 40; c++)
    total += cols[c].length + cols[c].charCodeAt(cols[c].length - 2);
