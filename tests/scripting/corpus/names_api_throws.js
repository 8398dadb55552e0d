// A text thrown by an API method becomes a script error at the call.
var a = 1;
CorpusApi.fail("broken");
// error: broken at line 3, column 15
