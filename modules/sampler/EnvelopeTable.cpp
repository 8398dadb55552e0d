/*
 * Turns a drawn curve into a lookup of gain, pitch or cutoff values and applies it to audio. An
 * edit arrives in onComplexDataEvent(), which stores the curve in the sample and starts the timer;
 * the timer then runs rebuildBuffer(), which renders and converts the lookup. Voices read single
 * entries through getUptimeValue(), while processBuffer() copies the entries it needs and applies
 * them to a whole buffer. The lookup, its size and the sample range change together under the
 * write lock, and both of these readers take the read lock.
 */
#include "modules/sampler/EnvelopeTable.h"

#include "frontend/MainController.h"
#include "modules/sampler/EnvelopeFilterBank.h"
#include "modules/sampler/StreamingSamplerSound.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "ui/data/SamplerSoundWaveform.h"

#include <cmath>
#include <vector>

namespace runa
{

namespace
{
// In the default rounding mode a tie goes to the even number: 2.5 becomes 2 and 3.5 becomes 4.
int roundHalfEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}
} // namespace

ModulatorSamplerSound::EnvelopeTable::EnvelopeTable(ModulatorSamplerSound& parentSound, int envelopeType,
                                                    const juce::String& base64Curve)
    : table(new SampleLookupTable()), type(envelopeType), parent(parentSound)
{
    table->setUndoManager(parent.getUndoManager());
    table->getUpdater().addEventListener(this);

    if (auto* mc = parent.getMainController())
        table->attachUpdater(mc->getGlobalUIUpdater());

    table->restoreData(base64Curve);

    if (juce::isPositiveAndBelow(type, static_cast<int>(numTypes)))
    {
        const auto t = type;
        table->setYTextConverter([t](float v) { return getValueText(t, v); });
        // The edges rest at the neutral value of the type: 0.5 gives a gain or pitch factor of 1,
        // and 1.0 a cutoff of 20000 Hz.
        const auto edge = type == LowPassTable ? 1.0f : 0.5f;
        table->setEdgeValues(edge, edge);
    }

    // An event raised while the curve was restored may have started the timer; the rebuild below
    // makes that run needless.
    stopTimer();
    rebuildBuffer();
}

ModulatorSamplerSound::EnvelopeTable::~EnvelopeTable()
{
    // The timer goes first, so that no later callback rebuilds the lookup while the members are
    // taken down.
    stopTimer();

    {
        ReadWriteSpinLock::ScopedWriteLock sl(lookupLock);
        table->getUpdater().removeEventListener(this);
    }

    // The display may still list this object as a preview processor and has to let go before it is
    // destroyed.
    if (auto* d = display.getComponent())
        d->removePreviewProcessor(this);

    lookup.free();
    display = nullptr;
    table = nullptr;
}

juce::Identifier ModulatorSamplerSound::EnvelopeTable::getPropertyId(int type)
{
    static const juce::Identifier ids[] = {"GainTable", "PitchTable", "LowPassTable"};
    return juce::isPositiveAndBelow(type, static_cast<int>(numTypes)) ? ids[type] : juce::Identifier();
}

float ModulatorSamplerSound::EnvelopeTable::getFrequencyValue(float v)
{
    // exp(0.2 * log(x)) is the fifth root of x. At v = 0.5 that root is 0.871, which gives about
    // 2589 Hz; at v = 1 the logarithm is minus infinity, the exponential 0 and the result 20000.
    return (1.0f - std::exp(0.2f * std::log(1.0f - v))) * 20000.0f;
}

float ModulatorSamplerSound::EnvelopeTable::getFrequencyValueInverse(float f)
{
    return 1.0f - std::exp(std::log(1.0f - f / 20000.0f) / 0.2f);
}

float ModulatorSamplerSound::EnvelopeTable::getPitchValue(float v)
{
    return std::pow(2.0f, (2.0f * v - 1.0f) / 12.0f);
}

float ModulatorSamplerSound::EnvelopeTable::convertValue(int type, float v)
{
    // a stored point may lie outside the unit square
    v = juce::jlimit(0.0f, 1.0f, v);

    switch (type)
    {
    case GainTable:
        return 2.0f * v;
    case PitchTable:
        return getPitchValue(v);
    case LowPassTable:
        return getFrequencyValue(v);
    default:
        return v;
    }
}

juce::String ModulatorSamplerSound::EnvelopeTable::getValueText(int type, float v)
{
    switch (type)
    {
    case GainTable:
    {
        const auto gain = 2.0 * v;
        // Silence has no logarithm, so a gain of 0 shows as -100, which is also the lowest value
        // shown.
        const auto db = gain > 0.0 ? juce::jmax(-100.0, 20.0 * std::log10(gain)) : -100.0;
        return juce::String(db, 1) + "dB";
    }
    case PitchTable:
        return juce::String(roundHalfEven((2.0 * v - 1.0) * 100.0)) + " ct";
    case LowPassTable:
    {
        const auto f = static_cast<double>(getFrequencyValue(v));

        if (f > 1000.0)
            return juce::String(f / 1000.0, 1) + " kHz";

        return juce::String(roundHalfEven(f)) + " Hz";
    }
    default:
        return juce::String(v, 2);
    }
}

void ModulatorSamplerSound::EnvelopeTable::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    if (t == ComplexDataUIUpdaterBase::EventType::DisplayValue)
        return;

    parent.setSampleProperty(getPropertyId(type), getCurveText(), true);
    // Starting a running timer begins its wait again, so a series of quick edits ends in one
    // rebuild.
    startTimer(RebuildDelayMs);
}

juce::String ModulatorSamplerSound::EnvelopeTable::getCurveText() const
{
    return Table::base64FromPointArray(table->pointsToScriptArray());
}

void ModulatorSamplerSound::EnvelopeTable::timerCallback()
{
    rebuildBuffer();
    stopTimer();
}

void ModulatorSamplerSound::EnvelopeTable::rebuildBuffer()
{
    // the curve spans the whole file, as the display draws it and as positions index it
    auto* first = parent.getReferenceToSound(0);
    const int length = first != nullptr ? first->getLengthInSamples() : 0;
    // One entry per 32 samples plus one for the end: 100 samples give 100 / 32 + 1 = 4. Without a
    // sound the length is 0 and a single entry remains.
    const int n = length / StepSize + 1;

    int start = parent.getInt("SampleStart");
    const int end = parent.getInt("SampleEnd");

    if (end < start)
        start = end;

    if (n < 1)
        return;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(lookupLock);
        rangeStart = start;
        rangeEnd = end;

        // Readers hold the read lock while they use this memory, so it may be moved here, under
        // the write lock, and not outside it.
        if (n != numElements)
            lookup.realloc(static_cast<size_t>(n));

        numElements = n;

        // the last entry repeats the one before; a single entry is the curve's start
        if (n > 1)
        {
            table->renderInto(lookup.get(), n - 1);
            lookup[n - 1] = lookup[n - 2];
        }
        else
        {
            table->renderInto(lookup.get(), 1);
        }

        for (int i = 0; i < n; ++i)
            lookup[i] = convertValue(type, lookup[i]);
    }

    // The display is updated after the write lock is released, so voices do not miss the lookup
    // while it takes its new reader.
    if (auto* d = display.getComponent())
        if (auto* reader = parent.createAudioReader(0))
            d->setReader(reader, -1);
}

juce::Range<int> ModulatorSamplerSound::EnvelopeTable::getRange() const noexcept
{
    ReadWriteSpinLock::ScopedReadLock sl(lookupLock);
    return {rangeStart, rangeEnd};
}

float ModulatorSamplerSound::EnvelopeTable::getUptimeValue(double position) const noexcept
{
    ReadWriteSpinLock::ScopedTryReadLock sl(lookupLock);

    if (!sl.isLocked() || numElements < 1)
        return 1.0f;

    const double s = rangeStart;
    double p = position + s;

    if (auto* first = parent.getReferenceToSound(0); first != nullptr && first->isLoopEnabled())
    {
        // The loop points count from the same origin as p. With a range start of 100, a loop from
        // 1000 to 1500 and a position of 1600, p is 1000 + fmod(700, 500) = 1200, and 1200 / 32 =
        // 37.5 rounds to entry 38.
        const double loopStart = first->getLoopStart(false);
        const double loopLength = first->getLoopEnd(false) - loopStart;

        // a loop without length holds its start
        if (position > loopStart - s)
            p = loopStart + (loopLength > 0.0 ? std::fmod(position + s - loopStart, loopLength) : 0.0);
    }

    const auto index = juce::jlimit(0, numElements - 1, roundHalfEven(p / StepSize));
    return lookup[index];
}

void ModulatorSamplerSound::EnvelopeTable::processBuffer(juce::AudioSampleBuffer& b, int sourceOffset,
                                                         int destinationOffset)
{
    // the entries from the source offset on, the last one repeated past the end
    juce::Array<float> values;
    int total = 0;

    {
        // The entries are copied under the lock and applied after it, so that long processing does
        // not hold up a rebuild.
        ReadWriteSpinLock::ScopedReadLock sl(lookupLock);
        total = numElements;

        if (total < 1)
            return;

        const int first = juce::jlimit(0, total - 1, sourceOffset / StepSize);
        values.addArray(lookup.get() + first, total - first);
    }

    switch (type)
    {
    case GainTable:
        processGain(b, values, destinationOffset, total);
        break;
    case PitchTable:
        processPitch(b, values);
        break;
    case LowPassTable:
        processLowPass(b, values);
        break;
    default:
        break;
    }
}

namespace
{
float entry(const juce::Array<float>& values, int index)
{
    // An index past the end gives the last entry. The array must not be empty, which
    // processBuffer() ensures by returning early.
    return values.getUnchecked(juce::jlimit(0, values.size() - 1, index));
}
} // namespace

void ModulatorSamplerSound::EnvelopeTable::processGain(juce::AudioSampleBuffer& b, const juce::Array<float>& values,
                                                       int destinationOffset, int total) const
{
    if (b.hasBeenCleared())
        return;

    const int n = b.getNumSamples();

    for (int k = 0; k < total - 1; ++k)
    {
        const int start = destinationOffset + k * StepSize;

        if (start >= n)
            break;

        if (start < 0)
            continue;

        const int num = juce::jmin(StepSize, n - start);
        const auto g0 = entry(values, k);
        const auto g1 = entry(values, k + 1);

        if (g0 != g1)
        {
            const auto delta = (g1 - g0) / static_cast<float>(StepSize);

            // A block cut short by the buffer's end stops its ramp on the way: going from 1 to 0,
            // 16 of 32 samples end at 0.5.
            for (int c = 0; c < b.getNumChannels(); ++c)
                b.applyGainRamp(c, start, num, g0, g0 + delta * static_cast<float>(num));
        }
        else if (g0 == 0.0f)
        {
            b.clear(start, num);
        }
        else if (g0 != 1.0f)
        {
            b.applyGain(start, num, g0);
        }
    }
}

void ModulatorSamplerSound::EnvelopeTable::processPitch(juce::AudioSampleBuffer& b,
                                                        const juce::Array<float>& values) const
{
    const int n = b.getNumSamples();

    if (n == 0)
        return;

    // The factor of a sample is interpolated between its two entries. Converted factors lie
    // between about 0.944 and 1.059, so the division below cannot meet 0.
    std::vector<float> factors(static_cast<size_t>(n));
    double outputLength = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const auto f0 = entry(values, i / StepSize);
        const auto f1 = entry(values, i / StepSize + 1);
        const auto alpha = static_cast<float>(i % StepSize) / static_cast<float>(StepSize);
        factors[static_cast<size_t>(i)] = f0 + alpha * (f1 - f0);
        outputLength += 1.0 / factors[static_cast<size_t>(i)];
    }

    // Reading at factor f makes a sample last 1 / f: 1000 samples at a steady 1.0595 become 944.
    const int numOutput = juce::jmax(0, roundHalfEven(outputLength));
    juce::AudioSampleBuffer output(b.getNumChannels(), numOutput);
    const double lastPosition = n - 1;

    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        const auto* in = b.getReadPointer(c);
        auto* out = output.getWritePointer(c);
        double p = 0.0;

        for (int m = 0; m < numOutput; ++m)
        {
            // This interpolates linearly between neighbours; the second index and the position
            // both stop at the last sample, so nothing is read past the end.
            const auto i0 = static_cast<int>(p);
            const auto i1 = juce::jmin(i0 + 1, n - 1);
            const auto alpha = static_cast<float>(p - i0);
            out[m] = in[i0] + alpha * (in[i1] - in[i0]);
            p = juce::jmin(lastPosition, p + factors[static_cast<size_t>(juce::jmin(m, n - 1))]);
        }
    }

    b = std::move(output);
}

void ModulatorSamplerSound::EnvelopeTable::processLowPass(juce::AudioSampleBuffer& b,
                                                          const juce::Array<float>& values) const
{
    double sampleRate = 0.0;

    if (auto* mc = parent.getMainController())
        if (auto* chain = mc->getMainSynthChain())
            sampleRate = chain->getSampleRate();

    EnvelopeFilterBank bank(true);
    weavenet::PrepareSpecs ps;
    // Without a main synth chain, or before it has a rate, the value is 0; 44100 then gives the
    // filters something to work with.
    ps.sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    ps.blockSize = StepSize;
    ps.numChannels = b.getNumChannels();
    bank.prepare(ps);
    bank.reset();

    // With voice 0 set, process() updates and filters that voice alone instead of setting the
    // frequency of all 256 filters for each block.
    PolyHandler::ScopedVoiceSetter voice(&bank.getVoiceHandler(), 0);

    for (int k = 0; k * StepSize < b.getNumSamples(); ++k)
    {
        const int start = k * StepSize;
        bank.process(entry(values, k), b, start, juce::jmin(StepSize, b.getNumSamples() - start));
    }
}

void ModulatorSamplerSound::EnvelopeTable::setDisplay(SamplerSoundWaveform* newDisplay)
{
    display = newDisplay;
}

} // namespace runa
