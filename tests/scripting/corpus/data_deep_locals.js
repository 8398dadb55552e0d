// Deep data held by a function's variables is dropped without a crash, when
// the variable is written again and when the call's variables go.
function build(n) { var list = 0; for (var i = 0; i < n; i++) list = {next: list}; return 1; }
function rewrite(n) { var list = 0; for (var i = 0; i < n; i++) list = [list]; list = 0; return 2; }
function again(n) { for (var k = 0; k < 2; k++) { var list = 0; for (var i = 0; i < n; i++) list = [list]; } return 3; }
function keepThis() { var deep = 0; for (var i = 0; i < 200000; i++) deep = [deep]; return JSON.stringify(this).length > 0; }
print(build(200000), build(10), rewrite(200000), again(200000), build(1), keepThis());
// expect: 1 1 2 3 1 true
