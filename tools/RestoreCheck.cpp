/*
 * Judges by sound levels whether a render survived a state restore in its middle. findResumption
 * finds where the restored render sounds again; findRestart takes that position and renders the
 * input from candidate starts until one matches, leaving that render in fresh; check takes both
 * positions and fresh and lists the faults. Nothing is kept between the calls, so the caller
 * carries the positions along, with -1 standing for none. The level helpers read channels 0 and 1,
 * so buffers need both.
 */
#include "tools/RestoreCheck.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace runa
{

namespace
{

constexpr double floorDb = -120.0;

/** Both channels from start, n samples (clipped to the buffer). */
double levelDb(const juce::AudioBuffer<float>& b, juce::int64 start, juce::int64 n)
{
    // A range past the buffer's end is cut and averaged over the frames left, so a short last
    // block does not read as quieter.
    const auto end = std::min<juce::int64>(start + n, b.getNumSamples());
    double sum = 0.0;

    for (int c = 0; c < 2; ++c)
        for (auto i = std::max<juce::int64>(start, 0); i < end; ++i)
        {
            const double x = b.getSample(c, static_cast<int>(i));
            sum += x * x;
        }

    // The 2.0 counts both channels: a constant 0.1 in each gives a mean square of 0.01, thus -20
    // dB. An empty range or pure zeros give floorDb, which keeps log10 away from 0.
    const double meanSquare = end > start ? sum / (2.0 * static_cast<double>(end - start)) : 0.0;
    return meanSquare > 0.0 ? std::max(floorDb, 10.0 * std::log10(meanSquare)) : floorDb;
}

/** The level of a minus b over n samples of a from start (b from start -
    offset on). */
double differenceDb(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, juce::int64 offset,
                    juce::int64 start, juce::int64 n)
{
    // Sample i of a meets sample i - offset of b, so in a's positions b begins at offset and ends
    // at its length plus offset.
    const auto end = std::min<juce::int64>({start + n, a.getNumSamples(), b.getNumSamples() + offset});
    double sum = 0.0;

    for (int c = 0; c < 2; ++c)
        for (auto i = std::max(start, offset); i < end; ++i)
        {
            const double d =
                static_cast<double>(a.getSample(c, static_cast<int>(i))) - b.getSample(c, static_cast<int>(i - offset));
            sum += d * d;
        }

    const double meanSquare = end > start ? sum / (2.0 * static_cast<double>(end - start)) : 0.0;
    return meanSquare > 0.0 ? std::max(floorDb, 10.0 * std::log10(meanSquare)) : floorDb;
}

// Tests for exact zeros, so even the faintest tail counts as sound. An empty range counts as
// silent, which findRestart needs when start equals resumption.
bool isSilent(const juce::AudioBuffer<float>& b, juce::int64 start, juce::int64 n)
{
    const auto end = std::min<juce::int64>(start + n, b.getNumSamples());

    for (int c = 0; c < 2; ++c)
        for (auto i = start; i < end; ++i)
            if (b.getSample(c, static_cast<int>(i)) != 0.0f)
                return false;

    return true;
}

juce::String seconds(juce::int64 position, double rate)
{
    return juce::String(static_cast<double>(position) / rate, 2) + " s";
}

/** Reports runs of flagged windows as one line each. */
class Spans
{
public:
    Spans(juce::StringArray& faultsToFill, juce::String whatHappens, double rate)
        : faults(faultsToFill), what(std::move(whatHappens)), sampleRate(rate)
    {
    }

    // A run still open after the last window is reported here, so its line appears only when the
    // object goes out of scope.
    ~Spans() { flush(); }

    void mark(bool flagged, juce::int64 start, juce::int64 end, const juce::String& detail = {})
    {
        if (flagged)
        {
            if (runStart < 0)
            {
                runStart = start;
                firstDetail = detail;
            }

            runEnd = end;
        }
        else
        {
            flush();
        }
    }

private:
    void flush()
    {
        if (runStart < 0)
            return;

        faults.add(what + " from " + seconds(runStart, sampleRate) + " to " + seconds(runEnd, sampleRate) +
                   (firstDetail.isNotEmpty() ? " (" + firstDetail + ")" : juce::String()));
        // Marks the run as closed, so that the destructor does not report it again.
        runStart = -1;
    }

    juce::StringArray& faults;
    juce::String what;
    double sampleRate;
    juce::int64 runStart = -1, runEnd = -1;
    juce::String firstDetail;
};

/** Flags windows of a and b (b shifted by offset) whose levels differ by more
    than the tolerance. */
void compareLevels(juce::StringArray& faults, const juce::String& what, const juce::AudioBuffer<float>& a,
                   const juce::AudioBuffer<float>& b, juce::int64 offset, juce::int64 start, juce::int64 end,
                   double rate, juce::int64 settledFrom = 0)
{
    // At 48 kHz a window is 2400 frames. A remainder shorter than a window is not compared.
    const auto window = static_cast<juce::int64>(RestoreCheck::windowSeconds * rate);
    Spans spans(faults, what, rate);

    for (auto w = start; w + window <= end; w += window)
    {
        // below the quiet level every window counts as equally quiet
        const double la = std::max(RestoreCheck::quietDb, levelDb(a, w, window));
        const double lb = std::max(RestoreCheck::quietDb, levelDb(b, w - offset, window));
        // With the clamp, -80 dB against -40 dB counts as 5 dB apart and passes; against -38 dB it
        // is 7 dB, too much once settled.
        const bool compared = la > RestoreCheck::quietDb || lb > RestoreCheck::quietDb;
        // After the restore, at 48 kHz, settledFrom lies 7200 frames past start, so the first
        // three windows get the wider tolerance.
        const bool settling = w < settledFrom;
        const double tolerance = settling ? RestoreCheck::settlingToleranceDb : RestoreCheck::toleranceDb;
        const bool differs = compared && std::abs(la - lb) > tolerance;

        spans.mark(differs, w, w + window, juce::String(la, 1) + " dB against " + juce::String(lb, 1) + " dB");
    }
}

} // namespace

juce::int64 RestoreCheck::findResumption(const juce::AudioBuffer<float>& restored, const Timing& timing)
{
    const auto total = static_cast<juce::int64>(restored.getNumSamples());
    const auto block = static_cast<juce::int64>(std::max(1, timing.blockSize));

    // the silence starts within the block playing when the restore began
    // and the fade-out block after it
    const auto latestStart = std::min(total, timing.restoreStart + 2 * block + minSilentSamples);
    auto i = timing.restoreStart;

    for (; i < latestStart; ++i)
        if (isSilent(restored, i, minSilentSamples))
            break;

    // check reads this value as a missing fade-out. A silence that was found cannot give it, since
    // it ends at least 31 samples after the restore's start.
    if (i >= latestStart)
        return timing.restoreStart;

    while (i < total && isSilent(restored, i, 1))
        ++i;

    // a fade-in's first sample has the gain 0
    return i < total ? i - 1 : -1;
}

juce::AudioBuffer<float> RestoreCheck::restOf(const juce::AudioBuffer<float>& input, juce::int64 start)
{
    // A start outside the input is clamped: -1 gives the whole input, one past the end an empty
    // buffer.
    const int from = static_cast<int>(juce::jlimit<juce::int64>(0, input.getNumSamples(), start));
    juce::AudioBuffer<float> rest(input.getNumChannels(), input.getNumSamples() - from);

    for (int c = 0; c < input.getNumChannels(); ++c)
        rest.copyFrom(c, 0, input, c, from, rest.getNumSamples());

    return rest;
}

juce::int64 RestoreCheck::findRestart(const juce::AudioBuffer<float>& restored, const Timing& timing,
                                      juce::int64 resumption, const RenderFrom& renderFrom,
                                      juce::AudioBuffer<float>& fresh)
{
    if (resumption < 0)
        return -1;

    const auto block = static_cast<juce::int64>(std::max(1, timing.blockSize));
    const auto total = static_cast<juce::int64>(restored.getNumSamples());
    // Skips the fade-in block, whose gain ramp would count as a difference. Close to the render's
    // end nothing may be left to compare; level and distance are then floorDb, which accepts the
    // first candidate.
    const auto compareFrom = resumption + block;
    const auto compareLength =
        std::min<juce::int64>(total - compareFrom, static_cast<juce::int64>(0.5 * timing.sampleRate));

    // The plug-in may cut the host's blocks into smaller ones: the grid is
    // tried from the host's block down, coarse first. The engine was silent
    // from its restart to the resumption, and it restarted after the restore
    // began.
    const double level = compareLength > 0 ? levelDb(restored, compareFrom, compareLength) : floorDb;
    double closest = 0.0;
    juce::int64 restart = -1;
    juce::AudioBuffer<float> candidate;
    std::vector<juce::int64> tried;

    // A block of 512 is tried at 512, 256, 128, 64 and 32; one below minSilentSamples gets a
    // single pass at its own size.
    for (auto grid = block; grid >= minSilentSamples || grid == block; grid /= 2)
    {
        // Starts are multiples of the grid: for a resumption at 49700 and a grid of 512, first
        // 49664, then 49152, back to the restore's start or until a sample after start sounds.
        for (auto start = resumption / grid * grid;
             start >= timing.restoreStart && isSilent(restored, start + 1, resumption - start); start -= grid)
        {
            // A finer grid meets the coarser ones' positions again; rendering them twice would
            // gain nothing.
            if (std::find(tried.begin(), tried.end(), start) != tried.end())
                continue;

            if (static_cast<int>(tried.size()) == maxRestartCandidates)
                return restart;

            tried.push_back(start);

            if (!renderFrom(start, candidate))
                return -1;

            const double distance =
                compareLength > 0 ? differenceDb(restored, candidate, start, compareFrom, compareLength) : floorDb;

            if (restart < 0 || distance < closest)
            {
                closest = distance;
                restart = start;
                // Keeps the closest render in fresh without copying it; the replaced buffer is
                // handed to the next renderFrom call.
                std::swap(fresh, candidate);
            }

            // the restart found: what differs is the fade-in ringing in the room
            if (distance <= std::max(floorDb, level - closeEnoughDb))
                return restart;
        }

        if (grid == 1)
            break;
    }

    return restart;
}

juce::StringArray RestoreCheck::check(const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& plain,
                                      const juce::AudioBuffer<float>& restored, const juce::AudioBuffer<float>& fresh,
                                      const Timing& timing, juce::int64 resumption, juce::int64 restart)
{
    juce::StringArray faults;
    const double rate = timing.sampleRate;
    const auto block = static_cast<juce::int64>(std::max(1, timing.blockSize));
    const auto total = static_cast<juce::int64>(restored.getNumSamples());

    // the engine's input never comes out as it went in
    {
        Spans dry(faults, "the input comes out unprocessed", rate);

        for (auto b = timing.restoreStart; b < total; b += block)
        {
            // An exact copy gives a difference of -120 dB, and in - 60 lies above -105 dB for an
            // input over quietDb, so the floor cannot hide a copy. The condition on plain leaves
            // out passages that the engine passes nearly unchanged even without a restore.
            const double in = levelDb(input, b, block);
            const bool unprocessed = in > quietDb && differenceDb(restored, input, 0, b, block) < in - 60.0 &&
                                     differenceDb(plain, input, 0, b, block) > in - 20.0;
            dry.mark(unprocessed, b, b + block);
        }
    }

    compareLevels(faults, "before the restore, the render differs from a plain one", restored, plain, 0, 0,
                  timing.restoreStart, rate);

    if (resumption < 0)
    {
        // Silence to the end is a fault only if the plain render still sounds over that stretch.
        if (levelDb(plain, timing.restoreStart, total - timing.restoreStart) > quietDb)
            faults.add("silent from " + seconds(timing.restoreStart, rate) + " to the end");

        return faults;
    }

    // For blocks of 512 at 48 kHz this allows 4096 + 2400 frames after the restore returned, about
    // 135 ms.
    const auto silenceAllowed = timing.restoreEnd + silentBlocksAfterRestore * block +
                                static_cast<juce::int64>(silentAfterRestoreSeconds * rate);

    if (resumption == timing.restoreStart)
        faults.add("no fade-out and silence at the restore (" + seconds(timing.restoreStart, rate) +
                   "): the engine plays on through it");

    if (resumption > silenceAllowed)
        faults.add("silent until " + seconds(resumption, rate) + ", " +
                   juce::String(1000.0 * static_cast<double>(resumption - timing.restoreEnd) / rate, 0) +
                   " ms after the restore returned");

    // after the fade-in block, as a new instance playing the input from there
    compareLevels(faults, "after the restore, the render differs from a new instance's", restored, fresh,
                  restart >= 0 ? restart : resumption, resumption + block, total, rate,
                  resumption + block + static_cast<juce::int64>(settlingSeconds * rate));
    return faults;
}

} // namespace runa
