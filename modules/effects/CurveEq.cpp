/*
 * Runs audio through a list of biquad bands and maps a flat attribute index onto band and
 * parameter. Setters store atomic values and raise a flag per band; applyEffect() passes them to
 * the filter just before rendering it. The band lock guards the list itself: reading or setting
 * values takes its read side, while adding, removing or replacing bands takes the write side.
 * Where the controller's lock is needed too, it is taken first. Synchronous broadcasts go out
 * after both locks are released, so listeners can query the bands.
 */
#include "modules/effects/CurveEq.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"

#include <cmath>

namespace runa
{

CurveEq::Band::Band()
{
    filter.setNumChannels(2);
    filter.setSmoothingTime(SmoothingTime);
}

void CurveEq::Band::setFrequency(double f) noexcept
{
    frequency = FilterLimits::limitFrequency(f);
    // Raised after the value is stored, so whoever sees the flag also sees the new value. The
    // other setters keep this order.
    changed = true;
}

void CurveEq::Band::setGain(double g) noexcept
{
    // A linear factor, not decibels; applyAttribute() converts before calling.
    gain = g;
    changed = true;
}

void CurveEq::Band::setQ(double newQ) noexcept
{
    q = FilterLimits::limitQ(newQ);
    changed = true;
}

void CurveEq::Band::setType(int t) noexcept
{
    type = juce::jlimit(0, numFilterTypes - 1, t);
    changed = true;
}

juce::IIRCoefficients CurveEq::Band::getCoefficients(double sampleRate) const noexcept
{
    // Falls back to 44100 before the first prepareToPlay(). The frequency is capped at half the
    // rate, so 20000 Hz at a rate of 32000 is computed as 16000.
    const double sr = sampleRate > 0.0 ? sampleRate : 44100.0;
    return StaticBiquadSubType::makeCoefficients(type.load(), sr, juce::jmin(frequency.load(), sr * 0.5), q.load(),
                                                 gain.load());
}

void CurveEq::Band::applyChanges() noexcept
{
    // Clearing the flag before reading the values means a setter running in between raises it
    // again, and its value is picked up on the next call at the latest.
    if (!changed.exchange(false))
        return;

    filter.setFrequency(frequency.load());
    filter.setGain(gain.load());
    filter.setQ(q.load());

    // only a real type change clears the filter's state
    filter.setType(type.load());
}

CurveEq::CurveEq(MainController* mc, const juce::String& id)
    : MasterEffectProcessor(mc, id), ProcessorWithStaticExternalData(mc, 0, 0, 0, 1)
{
    getMatrix().setChannelLimit(-1);
    finishChainSetup();

    if (auto* b = getFFTBuffer())
    {
        b->setPropertyIndex(FFTPropertyIndex);
        b->refreshPropertyObject();
        b->attachUpdater(mc != nullptr ? mc->getGlobalUIUpdater() : nullptr);
        // Starts inactive; applyEffect() writes to the display buffer only once it has been
        // activated.
        b->setActive(false);
    }

    struct Id
    {
        const char* id;
        const char* help;
    };

    // The order has to follow BandParameter. The last entry names the stride between bands, not a
    // value a band holds.
    for (const auto& p :
         {Id{"Gain", "The gain in decibels if supported from the filter type."}, Id{"Freq", "The frequency in Hz."},
          Id{"Q", "The bandwidth of the filter if supported."}, Id{"Enabled", "the state of the filter band."},
          Id{"Type", "the filter type of the filter band."},
          Id{"BandOffset", "the offset that can be used to get the desired formula."}})
    {
        parameterNames.add(juce::Identifier(p.id));
        parameterDescriptions.add(p.help);
    }

    refreshNumAttributes();
}

CurveEq::~CurveEq()
{
    ReadWriteSpinLock::ScopedWriteLock sl(bandLock);
    bands.clear();
}

double CurveEq::decibelsToGain(double dB) noexcept
{
    // The floor maps to exactly 0, so -100 dB is silence. gainToDecibels() turns 0 back into -100
    // and thereby avoids the logarithm of zero.
    return dB > -100.0 ? std::pow(10.0, dB / 20.0) : 0.0;
}

double CurveEq::gainToDecibels(double gain) noexcept
{
    return gain > 0.0 ? juce::jmax(-100.0, 20.0 * std::log10(gain)) : -100.0;
}

std::unique_ptr<CurveEq::Band> CurveEq::createBand() const
{
    auto b = std::make_unique<Band>();

    // Before the first prepareToPlay() there is no rate to set; that call later supplies it to the
    // bands in the list.
    if (const double sr = currentSampleRate.load(); sr > 0.0)
        b->filter.setSampleRate(sr);

    return b;
}

void CurveEq::refreshNumAttributes()
{
    // Counts bands under the read lock, so callers run this after releasing the write lock. The
    // count is limited to what 16 bits can hold.
    getDispatcher().setNumAttributes(static_cast<std::uint16_t>(juce::jlimit(0, 65535, getNumParameters())));
}

int CurveEq::getNumParameters() const
{
    ReadWriteSpinLock::ScopedReadLock sl(bandLock);
    return static_cast<int>(bands.size()) * BandOffset;
}

int CurveEq::getNumFilterBands() const
{
    ReadWriteSpinLock::ScopedReadLock sl(bandLock);
    return static_cast<int>(bands.size());
}

CurveEq::Band* CurveEq::getFilterBand(int index) const
{
    // Takes no lock itself. The caller must hold the band lock for as long as it uses the pointer,
    // since removing a band or loading a state destroys bands.
    return juce::isPositiveAndBelow(index, static_cast<int>(bands.size())) ? bands[static_cast<size_t>(index)].get()
                                                                           : nullptr;
}

juce::IIRCoefficients CurveEq::getCoefficients(int index) const
{
    ReadWriteSpinLock::ScopedReadLock sl(bandLock);

    if (auto* b = getFilterBand(index))
        return b->getCoefficients(currentSampleRate.load());

    return {};
}

float CurveEq::getAttribute(int index) const
{
    // Needed because integer division rounds towards zero: -1 / 5 is 0 and would select the first
    // band.
    if (index < 0)
        return 0.0f;

    ReadWriteSpinLock::ScopedReadLock sl(bandLock);
    // Index 12 means band 2 and parameter 2, its Q.
    auto* b = getFilterBand(index / BandOffset);

    if (b == nullptr)
        return 0.0f;

    switch (index % BandOffset)
    {
    case Gain:
        return static_cast<float>(gainToDecibels(b->getGain()));
    case Freq:
        return static_cast<float>(b->getFrequency());
    case Q:
        return static_cast<float>(b->getQ());
    case Enabled:
        return b->enabled.load() ? 1.0f : 0.0f;
    case Type:
        return static_cast<float>(b->getType());
    default:
        return 0.0f;
    }
}

void CurveEq::applyAttribute(int index, float value, dispatch::DispatchType)
{
    if (index < 0)
        return;

    {
        ReadWriteSpinLock::ScopedReadLock sl(bandLock);

        // The read side is enough, as the list stays the same and the band's values are atomic.
        // NaN and infinity are dropped here before they can reach the filter.
        if (auto* b = getFilterBand(index / BandOffset); b != nullptr && std::isfinite(value))
        {
            switch (index % BandOffset)
            {
            case Gain:
                b->setGain(decibelsToGain(value));
                break;
            case Freq:
                b->setFrequency(value);
                break;
            case Q:
                b->setQ(value);
                break;
            case Enabled:
                b->enabled = value >= 0.5f;
                break;
            case Type:
                // Limited before the cast, because converting a float outside the int range is
                // undefined. setType() then narrows it to a valid type: 1000 becomes 100, then 5.
                b->setType(static_cast<int>(juce::jlimit(-1.0f, 100.0f, value)));
                break;
            default:
                break;
            }
        }
    }

    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

void CurveEq::addFilterBand(double frequency, double gain, int insertIndex)
{
    int newIndex = 0;

    {
        juce::ScopedLock audioLock(getMainController()->getLock());

        auto b = createBand();
        b->setType(Peak);
        b->setGain(gain);
        b->setFrequency(frequency);
        // The filter receives its values while no other thread can reach the band, which isn't in
        // the list yet.
        b->applyChanges();

        ReadWriteSpinLock::ScopedWriteLock sl(bandLock);
        const int numBands = static_cast<int>(bands.size());

        // With three bands, 1 inserts before the second, while -1 or 3 appends. Bands behind an
        // insertion move up by one, and their attribute indices by 5.
        if (insertIndex < 0 || insertIndex >= numBands)
        {
            bands.push_back(std::move(b));
            newIndex = numBands;
        }
        else
        {
            bands.insert(bands.begin() + insertIndex, std::move(b));
            newIndex = insertIndex;
        }
    }

    eqBroadcaster.sendMessage(juce::sendNotificationSync, "BandAdded", newIndex);
    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
    refreshNumAttributes();
}

void CurveEq::removeFilterBand(int index)
{
    // Declared outside the locked scope so that the band is destroyed only after both locks are
    // released.
    std::unique_ptr<Band> removed;

    {
        juce::ScopedLock audioLock(getMainController()->getLock());
        ReadWriteSpinLock::ScopedWriteLock sl(bandLock);

        // -1 names the last band
        if (index == -1)
            index = static_cast<int>(bands.size()) - 1;

        // Also covers an empty list, where -1 stays -1 and nothing is removed.
        if (juce::isPositiveAndBelow(index, static_cast<int>(bands.size())))
        {
            removed = std::move(bands[static_cast<size_t>(index)]);
            bands.erase(bands.begin() + index);
        }
    }

    // nothing removed, nothing announced
    if (removed == nullptr)
        return;

    removed.reset();
    eqBroadcaster.sendMessage(juce::sendNotificationSync, "BandRemoved", index);
    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
    refreshNumAttributes();
}

void CurveEq::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    juce::ScopedLock audioLock(getMainController()->getLock());
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    // the spectrum's frequency axis
    if (auto* b = getFFTBuffer())
        b->setSamplerate(sampleRate);

    // Filters are touched only when the rate really changes; bands created later get the current
    // rate in createBand().
    if (sampleRate != currentSampleRate.load())
    {
        currentSampleRate = sampleRate;
        ReadWriteSpinLock::ScopedReadLock sl(bandLock);

        for (auto& b : bands)
            b->filter.setSampleRate(sampleRate);
    }
}

void CurveEq::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    for (int pos = startSample; pos < startSample + numSamples; pos += SubBlockSize)
    {
        const int n = juce::jmin(SubBlockSize, startSample + numSamples - pos);
        // Taken anew for each sub-block, so a thread waiting to change the list can get in between
        // and new values take effect within a long block.
        ReadWriteSpinLock::ScopedReadLock sl(bandLock);

        for (auto& b : bands)
        {
            // A disabled band keeps its changed flag, so values set meanwhile reach the filter
            // once it is enabled again.
            if (b->enabled.load(std::memory_order_relaxed))
            {
                b->applyChanges();
                b->filter.render(FilterRenderSpec(buffer, -1, pos, n));
            }
        }
    }

    // Comes after the bands, so the display shows the equalised signal.
    auto* fft = getFFTBuffer();

    if (fft != nullptr && fft->isActive())
        fft->write(buffer, startSample, numSamples);
}

juce::ValueTree CurveEq::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    const int numBands = getNumFilterBands();
    v.setProperty("NumFilters", numBands, nullptr);

    // Keys use the flat attribute index: with two bands they run from Band0 to Band9, and Band7 is
    // the second band's Q.
    for (int i = 0; i < numBands * BandOffset; ++i)
        v.setProperty("Band" + juce::String(i), getAttribute(i), nullptr);

    auto* fft = getFFTBuffer();
    v.setProperty("FFTEnabled", fft != nullptr && fft->isActive(), nullptr);
    return v;
}

void CurveEq::loadFromValueTree(const juce::ValueTree& v)
{
    bool fftEnabled = false;

    {
        juce::ScopedLock audioLock(getMainController()->getLock());
        MasterEffectProcessor::loadFromValueTree(v);

        // a count no editor could make is refused rather than allocated
        static constexpr int MaxBands = 1024;
        const int numBands = juce::jlimit(0, MaxBands, StoredNumber::toInt(v.getProperty("NumFilters", 0)));

        // Built before the write lock is taken, which then covers only the swap. Afterwards
        // newBands holds the old bands, and they are freed outside that lock.
        BandList newBands;
        newBands.reserve(static_cast<size_t>(numBands));

        for (int i = 0; i < numBands; ++i)
            newBands.push_back(createBand());

        {
            ReadWriteSpinLock::ScopedWriteLock sl(bandLock);
            bands.swap(newBands);
        }

        newBands.clear();

        for (int i = 0; i < numBands * BandOffset; ++i)
        {
            // A missing or non-finite entry counts as 0, which for Enabled means off, for Type
            // LowPass and for Gain 0 dB.
            const double d = static_cast<double>(v.getProperty("Band" + juce::String(i), 0.0));
            setAttribute(i, static_cast<float>(std::isfinite(d) ? d : 0.0),
                         dispatch::DispatchType::dontSendNotification);
        }

        fftEnabled = static_cast<bool>(v.getProperty("FFTEnabled", false));

        if (auto* fft = getFFTBuffer())
            fft->setActive(fftEnabled);
    }

    eqBroadcaster.sendMessage(juce::sendNotificationSync, "FFTEnabled", fftEnabled);
    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
    refreshNumAttributes();
}

} // namespace runa
