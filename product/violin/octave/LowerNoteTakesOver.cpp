#include "product/violin/octave/LowerNoteTakesOver.h"

namespace quarnorvel
{

bool LowerNoteTakesOver::takesOver(double fastLevel, double slowLevel, double lowerDifference) noexcept
{
    // A grown sub-octave falls with the note that grows it: it cannot hold
    // the frame alone while that note's level drops.
    return fastLevel < fallShare * slowLevel && lowerDifference < heldDifference;
}

} // namespace quarnorvel
