// The semicolon after a scoped statement is a plain statement of its own.
{
    .lock(1);
    .lock(2)
}
// error: Scoped block statements must be added at the scope start. at line 5, column 1
