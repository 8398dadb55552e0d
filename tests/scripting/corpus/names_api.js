// API constants are read while parsing; methods are called by slot.
print(CorpusApi.Answer, CorpusApi.Name);
print(CorpusApi.zero(), CorpusApi.negate(3), CorpusApi.add(1, 2), CorpusApi.sum3(1, 2, 3));
// expect: 42 corpus
// expect: 0 -3 3 6
