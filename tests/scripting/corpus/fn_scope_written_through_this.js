// A callee's "this" is its caller's variables: what it writes there is found
// by the calls that follow, and by the callee itself at once.
function setLate() { this.late = 5; return 0; }
function readLate() { return late; }
function outer() { setLate(); return readLate(); }
print(outer());
function writeAndRead() { this.soon = 7; return soon; }
function caller() { return writeAndRead(); }
print(caller());
// A variable is found from calls several levels below its own.
function leaf() { return deepName; }
function middle() { return leaf(); }
function top() { var deepName = "top"; return middle(); }
print(top());
// expect: 5
// expect: 7
// expect: top
