var x = À°;
var y = 1;
