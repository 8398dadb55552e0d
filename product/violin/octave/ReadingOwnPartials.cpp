#include "product/violin/octave/ReadingOwnPartials.h"

#include "product/dsp/Goertzel.h"
#include "product/violin/NoteIntervals.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{
bool ReadingOwnPartials::rose(const float* ring, int mask, int now, double sincePick, int n, double rate,
                              double reading, double candidate) noexcept
{
    const double f = notes::noteToFrequency(reading);
    const double top = notes::noteToFrequency(candidate);
    const int step = static_cast<int>(std::lround(top / f));

    // The block before ends ahead of the pick as heard, whose attack began
    // sooner; both blocks lie in the ring.
    const double back = sincePick + onsetLag * rate;
    const int end = now - static_cast<int>(std::lround(back));
    n = std::min({n, blockSize, static_cast<int>(mask + 1 - back)});

    // The main lobe of a Hann window spans two bins either side.
    if (n * f <= 2.0 * rate || step < 2)
        return true;

    hannWindow(hann.data(), n);

    for (int j = 0; j < n; ++j)
    {
        const auto w = static_cast<std::size_t>(j);
        before[w] = ring[(end - n + j) & mask] * hann[w];
        after[w] = ring[(now - n + j) & mask] * hann[w];
    }

    // Only a partial heard beside the note over it counts: noise alone may
    // rise anywhere.
    const double heard = heardShare * Goertzel::magnitude(after.data(), n, top, rate);

    for (int h = 1; h * f < 2.0 * top && h * f < 0.5 * rate; ++h)
    {
        if (h % step == 0)
            continue;

        const double level = Goertzel::magnitude(after.data(), n, h * f, rate);

        if (level >= heard && level >= risenRatio * Goertzel::magnitude(before.data(), n, h * f, rate))
            return true;
    }

    return false;
}
} // namespace quarnorvel
