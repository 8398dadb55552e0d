// An object that contains itself has no JSON text.
var list = [1];
list[1] = {back: list};
JSON.stringify(list);
// error: Can't stringify an object that contains itself at line 4, column 15
