// Without the pre-parse pass (exec) a namespace is not declared.
exec("namespace N { }");
// error: Error at parsing namespace at line 1, column 13
