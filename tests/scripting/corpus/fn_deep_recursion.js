// Recursion is limited by the stack only, not by a count of calls.
function depth(n)
{
    if (n == 0)
        return 0;

    return 1 + depth(n - 1);
}
print(depth(250));
function makeTree(levels)
{
    if (levels == 0)
        return [];

    return [makeTree(levels - 1)];
}
var maximum = 0;
function walk(node, level)
{
    if (level > maximum)
        maximum = level;

    node.forEach(function(child)
    {
        walk(child, level + 1);
    });
}
walk(makeTree(100), 0);
print(maximum);
// expect: 250
// expect: 100
