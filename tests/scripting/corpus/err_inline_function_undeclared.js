// Without the pre-parse pass (exec) an inline function is not declared.
exec("inline function f() {}");
// error: Error at inline function parsing at line 1, column 21
