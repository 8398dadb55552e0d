#include "product/violin/octave/ReadingOwnPartials.h"

#include "product/dsp/Goertzel.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/octave/LowerNotePartials.h"

#include <algorithm>
#include <cmath>

namespace quarnorvel
{
bool ReadingOwnPartials::rose(const float* ring, int mask, int now, double sincePick, int n, double rate,
                              double reading, double candidate, double sounding) noexcept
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

    if (n != hannSize)
    {
        hannWindow(hann.data(), n);
        hannSize = n;
    }

    for (int j = 0; j < n; ++j)
    {
        const auto w = static_cast<std::size_t>(j);
        before[w] = ring[(end - n + j) & mask] * hann[w];
        after[w] = ring[(now - n + j) & mask] * hann[w];
    }

    // Only a partial heard beside the note over it counts: noise alone may
    // rise anywhere. Before the pick, the note sounding then leaks into a
    // partial beside its own (within the window's main lobe): only what
    // stands above that leak was the reading's.
    const double heard = heardShare * Goertzel::magnitude(after.data(), n, top, rate);
    const double below = sounding >= 0.0 ? notes::noteToFrequency(sounding) : 0.0;
    int judged = 0;

    for (int h = 1; h * f < 2.0 * top && h * f < 0.5 * rate; ++h)
    {
        if (h % step == 0)
            continue;

        const double level = Goertzel::magnitude(after.data(), n, h * f, rate);

        if (level < heard)
            continue;

        double was = Goertzel::magnitude(before.data(), n, h * f, rate);

        // On the sounding note's own partial, the two are one.
        if (const double near = below * std::max(1.0, std::round(h * f / std::max(below, 1.0)));
            below > 0.0 && std::abs(h * f - near) > onPartial)
            was = std::max(0.0, was - LowerNotePartials::hannLeak((h * f - near) * n / rate) *
                                          Goertzel::magnitude(before.data(), n, near, rate));

        if (level >= risenRatio * was)
            return true;

        ++judged;
    }

    return judged == 0;
}
} // namespace quarnorvel
