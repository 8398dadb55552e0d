/*
 * Turns held notes into a stream of short, faded pieces of a sample and mixes them into a stereo
 * signal. Events maintain a list of held notes; while one is held, a frame counter runs, and once
 * the spawn interval has passed a free grain is set up for a randomly picked note. Playing grains
 * add their output and free themselves at their end. Grain size, pitch, density and sample rate
 * meet in recompute(), which has to run after a change to one of them. Grains point into the
 * sample, so new data must free them first.
 */
#include "weavenet/core/Granulator.h"

#include "core/util/FloatSanitizers.h"
#include "weavenet/templates/NodeParameters.h"

#include <cmath>
#include <limits>

namespace weavenet
{
namespace core
{

// Caches the reciprocal so that tick() needs no division; a length of 0 gives a step of 1 instead
// of dividing by zero.
void granulator::GrainState::setFadeLength(int n) noexcept
{
    if (n == fadeLength)
        return;

    fadeLength = n;
    fadeStep = n > 0 ? 1.0f / static_cast<float>(n) : 1.0f;
}

void granulator::GrainState::tick(float& l, float& r) noexcept
{
    const int count = windows[0].getSize();

    if (count > 0)
    {
        // The clamps make the last sample interpolate towards itself instead of reading past the
        // window.
        const int i = juce::jlimit(0, count - 1, static_cast<int>(position));
        const int i1 = juce::jlimit(0, count - 1, i + 1);
        const auto f = static_cast<float>(position - static_cast<double>(i));
        // The linear envelope is squared: halfway through a fade the gain is 0.25.
        const auto w = envelope * envelope * amplitude;
        l += (windows[0][i] + (windows[0][i1] - windows[0][i]) * f) * w * leftGain;

        const int count1 = windows[1].getSize();

        // The right window can be shorter than the left, so its indices are capped again; an empty
        // one adds nothing.
        if (count1 > 0)
        {
            const int j = juce::jmin(i, count1 - 1), j1 = juce::jmin(i1, count1 - 1);
            r += (windows[1][j] + (windows[1][j1] - windows[1][j]) * f) * w * rightGain;
        }
    }

    position += step;
    // The three tests add up to the stage. With 4000 samples and a fade of 1000, sample 500 gives
    // 0 (fade in), 1500 gives 1 (steady), 3200 gives 2 (fade out) and 4000 gives 3 (free). This
    // order needs a fade of at most half the window; spawnGrain() uses a quarter.
    const auto j = static_cast<int>(position);
    stage =
        static_cast<int>(j >= count - fadeLength) + static_cast<int>(j >= count) + static_cast<int>(j >= fadeLength);

    // The fade follows the distance read, not the frames: at step 2, a fade of 1000 samples takes
    // 500 frames.
    const auto s = fadeStep * static_cast<float>(step);

    if (stage == 0)
        envelope += s;
    else if (stage == 2)
        envelope -= s;
    else if (stage == 1)
        envelope = 1.0f;
}

granulator::granulator() : random(RandomSource::nextSeed()) {}

void granulator::createParameters(ParameterDescriptionList& list)
{
    using P = NodeParameters;
    using G = granulator;
    P::add(list, "Position", {0.0, 1.0}, P::linear(), 0.0, this,
           [](void* o, double v) { static_cast<G*>(o)->setPosition(v); });
    P::add(list, "Pitch", {0.5, 2.0}, 1.0, 1.0, this, [](void* o, double v) { static_cast<G*>(o)->setPitch(v); });
    P::add(list, "GrainSize", {20.0, 800.0}, P::linear(), 80.0, this,
           [](void* o, double v) { static_cast<G*>(o)->setGrainSize(v); });
    P::add(list, "Density", {0.0, 1.0}, P::linear(), 0.0, this,
           [](void* o, double v) { static_cast<G*>(o)->setDensity(v); });
    P::add(list, "Spread", {0.0, 1.0}, P::linear(), 0.0, this,
           [](void* o, double v) { static_cast<G*>(o)->setSpread(v); });
    P::add(list, "Detune", {0.0, 1.0}, P::linear(), 0.0, this,
           [](void* o, double v) { static_cast<G*>(o)->setDetune(v); });
}

void granulator::prepare(PrepareSpecs ps)
{
    sampleRate = ps.sampleRate;
    recompute();
}

void granulator::reset() noexcept
{
    numHeld = 0;
    heldNotes.fill({});
}

void granulator::handleRunaEvent(runa::RunaEvent& e) noexcept
{
    if (e.isController() && e.getControllerNumber() == 64)
    {
        // A value of exactly 64 counts as released. The flag must change before the replay below,
        // or handleNoteOff() would defer the events again.
        pedalDown = e.getValue() > 64;

        if (!pedalDown)
        {
            const auto n = numDeferred;
            auto deferred = deferredNoteOffs;
            numDeferred = 0;

            for (int i = 0; i < n; ++i)
                handleNoteOff(deferred[static_cast<size_t>(i)]);
        }
    }
    else if (e.isAllNotesOff())
    {
        numHeld = 0;
        numDeferred = 0;
    }
    else if (e.isNoteOn())
    {
        // Notes are picked from slots 0 to 6. With seven held, a further one lands in spare slot
        // 7, so the write stays inside the array.
        heldNotes[static_cast<size_t>(numHeld)] = e;
        numHeld = juce::jmin(numHeld + 1, MaxNotes);
    }
    else if (e.isNoteOff())
        handleNoteOff(e);
}

void granulator::handleNoteOff(const runa::RunaEvent& e) noexcept
{
    for (int i = 0; i < NumNoteSlots; ++i)
    {
        if (heldNotes[static_cast<size_t>(i)].getEventId() != e.getEventId() ||
            heldNotes[static_cast<size_t>(i)].isEmpty())
            continue;

        if (pedalDown)
        {
            // One note-off can match several slots or arrive twice; it is listed once.
            bool listed = false;

            for (int j = 0; j < numDeferred; ++j)
                listed |= deferredNoteOffs[static_cast<size_t>(j)] == e;

            if (!listed && numDeferred < MaxNotes)
                deferredNoteOffs[static_cast<size_t>(numDeferred++)] = e;
        }
        else
        {
            // The last held note fills the gap, so the list stays dense but loses its order:
            // releasing A from A, B, C leaves C, B.
            numHeld = juce::jmax(0, numHeld - 1);
            heldNotes[static_cast<size_t>(i)] = heldNotes[static_cast<size_t>(numHeld)];
            heldNotes[static_cast<size_t>(numHeld)] = {};
        }
    }
}

void granulator::setExternalData(const kolt::ExternalData& d, int index)
{
    // The write lock keeps process() off the grains while their windows still point into the old
    // data.
    runa::ReadWriteSpinLock::ScopedWriteLock sl(descriptorLock);
    data::base::setExternalData(d, index);

    if (d.sampleRate != 0.0)
        dataSampleRate = d.sampleRate;

    for (auto& g : grains)
    {
        g.stage = 3;
        g.windows[0] = {};
        g.windows[1] = {};
    }

    heldNotes.fill({});
    numHeld = 0;
    recompute();
}

void granulator::setPosition(double v)
{
    if (std::isnan(v))
        return; // a setting that is no number keeps the last one

    position = juce::jlimit(0.0, 1.0, v);

    if (!externalData.isXYZ && externalData.obj != nullptr)
        externalData.setDisplayedValue(externalData.numSamples * position - grainLength);
}

void granulator::setPitch(double v)
{
    if (std::isnan(v))
        return; // a setting that is no number keeps the last one

    pitch = v;
    const auto gainFactor = static_cast<float>(std::pow(v, 0.3));

    for (auto& g : grains)
    {
        g.step = v;
        g.amplitude *= gainFactor;
    }

    recompute();
}

void granulator::setGrainSize(double v)
{
    if (std::isnan(v))
        return; // a setting that is no number keeps the last one

    grainSize = runa::FloatSanitizers::toClampedInt(v, 20, 800, grainSize);
    recompute();
}

void granulator::setDensity(double v)
{
    if (std::isnan(v))
        return; // a setting that is no number keeps the last one

    // The cap keeps 1 - density above zero, so the interval stays a fraction of the grain.
    density = juce::jlimit(0.0, 0.99, v);
    recompute();
}

void granulator::recompute() noexcept
{
    // Milliseconds become samples at the output rate: 80 ms at 44100 Hz are 3528.
    grainLength = grainSize * 0.001 * sampleRate;
    // an interval without end (pitch 0) spawns no grain
    constexpr int endless = std::numeric_limits<int>::max();
    const auto interval =
        runa::FloatSanitizers::toClampedInt((1.0 / pitch) * grainLength * (1.0 - density), 0, endless, endless);
    // Half the interval makes grains overlap. At pitch 1 and density 0, 3528 samples give a grain
    // every 1764 frames; at density 0.99 the result would be 17, so the minimum of 400 applies.
    spawnInterval = juce::jmax(MinSpawnInterval, interval / 2);
    // The denser the grains, the lower the gain: 1764 / 3528 to the power 0.3 is about 0.81.
    outputGain = grainLength > 0.0 ? std::pow(static_cast<float>(spawnInterval / grainLength), 0.3f) : 1.0f;
}

int granulator::getNumActiveGrains() const noexcept
{
    int n = 0;

    for (const auto& g : grains)
        n += g.isFree() ? 0 : 1;

    return n;
}

void granulator::spawnGrain() noexcept
{
    if (spawnCounter - lastSpawnTime <= spawnInterval)
        return;

    // The stored time is shifted by up to 15 % of the interval either way, so grains do not fall
    // into a regular beat. It is set before the sample lookup, so a failed lookup also waits for
    // the next interval.
    lastSpawnTime = static_cast<int>((random.nextDouble() - 0.5) * spawnInterval * 0.3 + spawnCounter);

    // A 22050 Hz file played at 44100 Hz needs a step of 0.5 to keep its pitch.
    auto step = dataSampleRate * pitch / sampleRate;
    // Needs at least one held note, which processOneFrame() checks; otherwise this would divide by
    // zero.
    const auto k = ((randomNoteIndex % numHeld) + numHeld) % numHeld;
    kolt::StereoSample s;

    if (!externalData.getStereoSample(s, heldNotes[static_cast<size_t>(k)]))
        return;

    // Twelve semitones above the root double the step: note 76 against 64 gives 2.
    const auto root = externalData.isXYZ ? s.rootNote : 64.0;
    step *= std::pow(2.0, (s.noteNumber - root) / 12.0);
    randomNoteIndex = static_cast<int>(random.nextFloat() * 190.0f);

    const int n = s.data[0].getSize();

    if (n == 0)
        return;

    // the window stays inside the sample, also when it is shorter than two grains
    const int length = juce::jlimit(1, n, static_cast<int>(grainLength));
    // Two grain lengths are held back, one for the grain and one for the random offset. With 44100
    // samples, grains of 3528 and position 1 the start is 37044; a full spread adds up to 3528,
    // and the grain still ends by 44100.
    auto start = static_cast<int>(juce::jmax(0.0, (n - 2.0 * grainLength) * position));
    start = static_cast<int>(spread * random.nextDouble() * grainLength) + start;
    start -= start % 4;
    start = juce::jlimit(0, n - length, start);

    // Takes the first free grain; if all are playing, this one is dropped.
    for (auto& g : grains)
    {
        if (!g.isFree())
            continue;

        g.envelope = 0.0f;
        g.stage = 0;
        g.position = 0.0;

        for (int c = 0; c < 2; ++c)
        {
            const int count = juce::jmin(length, s.data[c].getSize() - start);
            g.windows[c].referTo(s.data[c].begin() + start, juce::jmax(0, count));
        }

        g.setFadeLength(length / 4);
        g.amplitude = 1.0f;
        // The pan moves gain from one side to the other, and the sum stays 2: p = 0.5 gives 1.5
        // left and 0.5 right.
        const auto p = (random.nextFloat() - 0.5f) * 2.0f * spread;
        g.leftGain = 1.0f + p;
        g.rightGain = 1.0f - p;
        // At detune 1 the step varies by up to an octave either way.
        g.step = step * std::pow(2.0, (2.0 * random.nextDouble() - 1.0) * detune);
        return;
    }
}

void granulator::processOneFrame(float& left, float& right) noexcept
{
    // The clock stands still without held notes, but grains already started play to their end.
    if (numHeld > 0)
    {
        ++spawnCounter;
        spawnGrain();
    }

    float l = 0.0f, r = 0.0f;

    for (auto& g : grains)
        if (!g.isFree())
            g.tick(l, r);

    left += l * outputGain;
    right += r * outputGain;
}

} // namespace core
} // namespace weavenet
