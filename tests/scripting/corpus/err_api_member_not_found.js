// An API class member is a constant or a method.
CorpusApi.nope();
// error: Function / constant not found: CorpusApi.nope at line 2, column 15
