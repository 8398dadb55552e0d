// Only the known scoped statements exist.
{
    .wait(10)
}
// error: unknown scope statement type wait at line 3, column 10
