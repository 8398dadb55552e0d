/*
 * Checks the two frequency-to-note conversions against each other, not against known note numbers.
 */
#include "product/violin/NoteIntervals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarnorvel
{
namespace
{

TEST(NoteIntervals, ANoteFromALogFrequencyIsTheNoteOfThatFrequency)
{
    // The logarithm passed in is natural, not base 2.
    for (const double f : {27.5, 41.2, 82.41, 440.0, 1318.5, 4186.0})
        EXPECT_NEAR(notes::logFrequencyToNote(std::log(f)), notes::frequencyToNote(f), 1e-9) << f;
}

} // namespace
} // namespace quarnorvel
