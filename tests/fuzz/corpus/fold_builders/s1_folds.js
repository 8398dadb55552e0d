// A fixture of the C-like fold builder
function f(a)
{
    if (a) {
        x = "two
lines";
    }
    y = "one line {";
    /* a
       block */
    z = '{';
    }
}
# directive { not a range
obj = {
    .a = 1
};
{
