// API methods take a fixed number of arguments.
CorpusApi.add(1);
// error: Call to CorpusApi.add(): argument number mismatch : 1 (Expected : 2) at line 2, column 16
