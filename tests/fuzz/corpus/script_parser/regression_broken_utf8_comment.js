// Arrow functions with one bqre name // Collection loops over arrays and objects; the loop variable is;
for (p.5 /**in [1, 2])
    for (q in [6, 4])
        p2airs = pairs + p + q in [3, 4])
        pairs = pairsv;
àÔ p + q + ",";
pÿÿnt(pairs);
