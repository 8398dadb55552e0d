// Each call starts with empty variables, and a call's variables that are
// still reachable keep their values when the function is called again.
function declareWhen(flag) { if (flag) { var late = 1; } return typeof late; }
print(declareWhen(true) + " " + declareWhen(false));
function callerScope() { return this; }
function keepScope(v) { var kept = v; return callerScope(); }
var first = keepScope(1);
var second = keepScope(2);
print(first.kept + " " + second.kept);
function depth(n) { var mine = n; if (n > 0) depth(n - 1); return mine; }
print(depth(40));
// expect: number undefined
// expect: 1 2
// expect: 40
