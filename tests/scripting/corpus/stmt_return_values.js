// A function without return gives void, a bare return undefined.
function none() { var a = 1; }
function bare() { return; }
function value() { return 3 }
print(none(), bare(), value());
// expect: void undefined 3
