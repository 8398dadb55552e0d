// Additions that append to texts leave the texts they started from alone.
var s = "ab";
function same() { return s; }
var t = same() + "c" + 1;
var u = (t + "d") + "e" + 2.5;
var v = "" + s + "";
print(s + " " + t + " " + u + " " + v);
// expect: ab abc1 abc1de2.5 ab
