// Included by err_include_syntax_error.js.
var fine = 1;
var b = ;
