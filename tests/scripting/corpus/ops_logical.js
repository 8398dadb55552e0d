// && and || give booleans and skip their right operand when they can.
var count = 0;
function touch() { count++; return 1; }
print(0 && touch(), 1 || touch(), count);
print(1 && touch(), 0 || touch(), count);
print(0 || "1", 1 && "0");
// expect: false true 0
// expect: true true 2
// expect: true false
