// API methods take a fixed number of arguments.
CorpusApi.add(1, 2, 3);
// error: Too many arguments in API call CorpusApi.add(). Expected: 2 at line 2, column 21
