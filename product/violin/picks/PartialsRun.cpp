#include "product/violin/picks/PartialsRun.h"

#include "product/violin/NewPartials.h"
#include "product/violin/NoteIntervals.h"
#include "product/violin/picks/PlainStart.h"

namespace quarnorvel
{

bool PartialsRun::agrees(const NewPartials& partials, const PlainStart& run, double p, double sounding) noexcept
{
    const double n = partials.getNote();

    // On the sounding note's octaves the ringing note itself, or two notes
    // beating, read alike in both.
    if (p <= 0.0 || n < 0.0 || notes::fromOctaves(p - sounding) < offSounding || !run.plain())
        return false;

    return notes::nearestInt(n) == notes::nearestInt(p) && partials.getNewShare() >= leastShare &&
           partials.getLead() >= leastLead;
}

bool PartialsRun::namesOther(const NewPartials& partials, double p) noexcept
{
    const double n = partials.getNote();
    return n >= 0.0 && notes::nearestInt(n) != notes::nearestInt(p) && partials.getNewShare() >= leastShare &&
           partials.getLead() >= leastLead;
}

} // namespace quarnorvel
