#pragma once

namespace runa::test
{

/** 60 frames at 30 fps on 200 x 100: a red 40 x 40 square whose centre moves
    linearly from (20, 50) at frame 0 to (180, 50) at frame 60. */
inline constexpr const char* slidingSquareJson =
    R"json({"v":"5.7.4","fr":30,"ip":0,"op":60,"w":200,"h":100,"nm":"slide","ddd":0,"assets":[],"layers":[{"ddd":0,"ind":1,"ty":4,"nm":"box","sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[0,0,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,"shapes":[{"ty":"gr","it":[{"ty":"rc","d":1,"s":{"a":0,"k":[40,40]},"p":{"a":1,"k":[{"t":0,"s":[20,50],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":60,"s":[180,50]}]},"r":{"a":0,"k":0}},{"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100}},{"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}}]}],"ip":0,"op":60,"st":0,"bm":0}]})json";

/** The same JSON as a zstd frame in the memory-block text form. */
inline constexpr const char* slidingSquareCompressed =
    "283.nT6K8SlmAzFB.HZikfAbYc.ltgbRIXo+jTq++qlNTVpqrR++MDv7M00TJx274H10qew2SNe9lHAFpk+jy+"
    "s4t0Q9Os3pPvSItR36kHVjuiOt4BBIslOIze9zqWSth9SIn6Va4t0Ronz2aVJDq4v7CVyTE0Ea3fS9uj0RrFoDxvv36FlnIoWSUErFxWUg0Z9pw5KK"
    "ec8UjuNrN53aBfCfBuNycACH.QHDicmGxPFDso4YuJPHj."
    "YsLvVrFzklSevvXaBTWPO28xIjguXIt3KRfjGtYdBQP9lOhrcDJvzrZvYMfKALb6bip5AnzLMIjSYIjCm50Lcd0S2P103x200tOtJvdeTruaksDqfy"
    ".4WrJ1u..tNPzprGOSdCz.";

} // namespace runa::test
