// The default order has no place for arrays and objects.
var pairs = [[1], [2]];
pairs.sort();
// error: Can't compare arrays or objects at line 3, column 11
