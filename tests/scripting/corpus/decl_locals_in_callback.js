// Callbacks read their parameters and their own locals.
function onControl(component, value)
{
    local doubled = value * 2;
    print(component, doubled);
}
// callback: onControl 2
// run: onControl
// expect: undefined 0
