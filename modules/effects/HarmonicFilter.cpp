/*
 * Boosts or cuts the harmonics of the played note with a row of tuned band filters. A note start
 * transposes a copy of the event and tunes band n to n times its frequency; each block then mixes
 * the gains of two slider packs by the crossfade and filters the left channel. BaseHarmonicFilter
 * holds this logic, and the two effects differ in their banks: one per voice plus a spare, or a
 * single one. Changes of band count or q raise version counters, by which sync() updates each
 * bank. A bank needs its sample rate before a note can tune it.
 */
#include "modules/effects/HarmonicFilter.h"

#include <cmath>

namespace runa
{

//==============================================================================
void HarmonicBandFilter::setFrequencyTerm(float newG, double newQ) noexcept
{
    // Tuning keeps the amplitude of the last setGain(), so a new note starts with the gain already
    // set. k depends on both q and amplitude, which is why both setters compute it.
    g = newG;
    q = newQ;
    k = static_cast<float>(1.0 / (q * amplitude));
    m1 = (amplitude * amplitude - 1.0f) * k;
    updateCoefficients();
}

void HarmonicBandFilter::setGain(float gainDb) noexcept
{
    // Called for each band in every block, so an unchanged gain returns before the costly pow and
    // sqrt.
    if (gainDb == lastGainDb)
    {
        changed = false;
        return;
    }

    changed = true;
    lastGainDb = gainDb;
    // Dividing by 40 gives the square root of the linear gain, so amplitude squared is the full
    // one: 24 dB gives about 3.98 and 15.85. At 0 dB amplitude is 1 and m1 becomes 0.
    amplitude = std::pow(10.0f, gainDb / 40.0f);
    amplitudeRoot = std::sqrt(amplitude);
    k = static_cast<float>(1.0 / (amplitude * q));
    m1 = (amplitude * amplitude - 1.0f) * k;
    updateCoefficients();
}

void HarmonicBandFilter::updateCoefficients() noexcept
{
    // Has to run after any change of g or k. With g = 0.5 and k = 2 the divisor is 2.25, giving
    // about 0.444, 0.222 and 0.111.
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = a1 * g;
    a3 = a1 * g * g;
}

//==============================================================================
void HarmonicFilterBank::setNumBands(int n) noexcept
{
    // A count of 0 still leaves one band. The active count starts out equal and is lowered by
    // retune() for high notes.
    numBands = numActiveBands = juce::jlimit(1, MaxBands, n);
}

void HarmonicFilterBank::retune(double f0) noexcept
{
    // no tuning without a rate or for a fundamental that is no frequency
    if (!(f0 > 0.0) || !(sampleRate > 0.0) || !std::isfinite(f0))
        return;

    fundamental = f0;
    // Keeps the bands to about 0.4 of the sample rate, where tan() below is still well away from
    // its pole. A fundamental of 2000 Hz at 44100 Hz gives 8.82, rounded to 9, so 16 bands are cut
    // to 9.
    const double limit = std::nearbyint(0.4 * sampleRate / f0);
    // Starts from numBands and not from the last active count, so a low note after a high one gets
    // its bands back. The limit is compared as a double before the cast, since a tiny fundamental
    // makes it too large for an int.
    numActiveBands =
        juce::jlimit(1, MaxBands, juce::jmin(numBands, limit < MaxBands ? static_cast<int>(limit) : MaxBands));

    for (int i = 0; i < numActiveBands; ++i)
    {
        const auto f = static_cast<float>(juce::MathConstants<double>::pi * (i + 1) * f0 / sampleRate);
        bands[static_cast<size_t>(i)].setFrequencyTerm(std::tan(f), q);
    }
}

void HarmonicFilterBank::resetActiveBands() noexcept
{
    for (int i = 0; i < numActiveBands; ++i)
        bands[static_cast<size_t>(i)].reset();
}

//==============================================================================
BaseHarmonicFilter::BaseHarmonicFilter(MainController* mc, int numBanks)
    : SliderPackProcessor(mc, numPacks), banks(static_cast<size_t>(juce::jmax(1, numBanks)))
{
    // The packs hold band gains in dB. They start with one slider each, matching choice 0 and the
    // banks set up below.
    for (int i = 0; i < numPacks; ++i)
    {
        auto* p = getSliderPackUnchecked(i);
        p->setRange(-24.0, 24.0, 0.1);
        // a new band count on the audio thread re-points into this block
        p->setUsePreallocatedLength(HarmonicFilterBank::MaxBands);
        p->setNumSliders(getNumBandsForChoice(0));
    }

    for (auto& b : banks)
    {
        b.setNumBands(getNumBandsForChoice(0));
        b.setQ(q);
    }
}

BaseHarmonicFilter::~BaseHarmonicFilter()
{
    // Turns weak references to this object into null, so their holders do not keep a dangling
    // pointer.
    masterReference.clear();
}

// Choices 0 to 4 give 1, 2, 4, 8 and 16 bands; any other choice gives 0, which a bank raises to 1.
int BaseHarmonicFilter::getNumBandsForChoice(int choiceIndex) noexcept
{
    return juce::isPositiveAndBelow(choiceIndex, 5) ? (1 << choiceIndex) : 0;
}

float BaseHarmonicFilter::getHarmonicAttribute(int index) const
{
    switch (index)
    {
    case NumFilterBands:
        // The attribute counts from 1 and the stored choice from 0: attribute 4 is choice 3, which
        // means 8 bands.
        return static_cast<float>(choice.get() + 1);
    case QFactor:
        return static_cast<float>(q.get());
    case Crossfade:
        return crossfade;
    case SemiToneTranspose:
        return static_cast<float>(transpose.get());
    default:
        return 1.0f;
    }
}

void BaseHarmonicFilter::applyHarmonicAttribute(int index, float value)
{
    switch (index)
    {
    case NumFilterBands:
    {
        // Limited before the cast, because converting a float outside the range of int is
        // undefined. NaN and infinity become choice -1.
        choice = std::isfinite(value) ? static_cast<int>(juce::jlimit(-1.0e6f, 1.0e6f, value)) - 1 : -1;
        const int n = getNumBands();

        for (int i = 0; i < numPacks; ++i)
            getSliderPackUnchecked(i)->setNumSliders(n);

        // Raised after the choice is stored, so a bank that sees the new version also reads the
        // new band count. The banks themselves are left to sync(), which keeps this call from
        // changing a filter while it runs.
        ++bandsVersion;
        break;
    }
    case QFactor:
        q = static_cast<double>(value);
        ++qVersion;
        break;
    case Crossfade:
        setCrossfadeValue(value);
        break;
    case SemiToneTranspose:
        // The cast cuts off fractions, so 2.7 transposes by 2 semitones.
        transpose = std::isfinite(value) ? static_cast<int>(juce::jlimit(-127.0f, 127.0f, value)) : 0;
        break;
    default:
        break;
    }
}

void BaseHarmonicFilter::setCrossfadeValue(double x, juce::NotificationType notification)
{
    crossfade = static_cast<float>(x);

    auto* left = getSliderPackUnchecked(LeftPack);
    auto* right = getSliderPackUnchecked(RightPack);
    auto* mixed = getSliderPackUnchecked(MixPack);
    const int n = left->getNumSliders();
    const auto fx = static_cast<float>(x);

    for (int i = 0; i < n; ++i)
    {
        // A straight mix in dB: left -12, right 6 and x = 0.25 give -7.5. The result goes to the
        // mix pack; processBank() does the same sum itself and does not read that pack.
        const float m = left->getValue(i) * (1.0f - fx) + right->getValue(i) * fx;
        getProcessor().setOutputValue(m);
        mixed->setValue(i, m, notification, false);
    }
}

// Each bank remembers the versions it has seen, so one bank catching up does not hide a change
// from the others. A new band count also clears the filter memory.
HarmonicFilterBank& BaseHarmonicFilter::sync(HarmonicFilterBank& bank) noexcept
{
    if (const int v = bandsVersion.load(); v != bank.bandsSeen)
    {
        bank.bandsSeen = v;
        bank.setNumBands(getNumBands());
        bank.resetActiveBands();
    }

    if (const int v = qVersion.load(); v != bank.qSeen)
    {
        bank.qSeen = v;
        bank.setQ(q);
    }

    return bank;
}

void BaseHarmonicFilter::prepareBanks(double sampleRate)
{
    for (auto& b : banks)
        b.setSampleRate(sampleRate);
}

void BaseHarmonicFilter::startBank(HarmonicFilterBank& bank, const RunaEvent& e)
{
    // The caller's event is const, so the transposition goes into a copy, from which
    // getFrequency() then yields the shifted pitch. The sum is limited to the int8 range: 120 plus
    // 24 gives 127, where a bare cast would wrap to -112.
    auto copy = e;
    copy.setTransposeAmount(static_cast<std::int8_t>(
        juce::jlimit(-128, 127, static_cast<int>(copy.getTransposeAmount()) + transpose.get())));

    // Comes before retune() changes the active count, so the clearing covers the bands that were
    // active for the last note.
    bank.resetActiveBands();
    bank.retune(copy.getFrequency());
}

void BaseHarmonicFilter::processBank(HarmonicFilterBank& bank, juce::AudioSampleBuffer& buffer, int startSample,
                                     int numSamples, float x)
{
    if (buffer.getNumChannels() == 0 || numSamples <= 0)
        return;

    auto* left = getSliderPackUnchecked(LeftPack);
    auto* right = getSliderPackUnchecked(RightPack);
    // A high note may have fewer active bands than there are sliders; with 16 sliders and 9 active
    // bands only the first 9 gains are used.
    const int numGains = juce::jmin(getNumBands(), bank.getNumActiveBands());

    // Gains are set once per block and hold for all its samples.
    for (int i = 0; i < numGains; ++i)
        bank.getBand(i).setGain(left->getValue(i) * (1.0f - x) + right->getValue(i) * x);

    buffer.setNotClear();
    float* l = buffer.getWritePointer(0, startSample);

    // Filters in place, sample by sample, since each output depends on the state left by the one
    // before. The second channel then gets a copy of the result; further channels are not touched.
    for (int i = 0; i < numSamples; ++i)
        l[i] = bank.process(l[i]);

    // the right input is not used
    for (int c = 1; c < juce::jmin(2, buffer.getNumChannels()); ++c)
        juce::FloatVectorOperations::copy(buffer.getWritePointer(c, startSample), l, numSamples);
}

// Leaves out the mix pack, which setCrossfadeValue() rebuilds from the other two.
void BaseHarmonicFilter::saveHarmonicState(juce::ValueTree& v) const
{
    v.setProperty("NumFilterBands", getHarmonicAttribute(NumFilterBands), nullptr);
    v.setProperty("QFactor", getHarmonicAttribute(QFactor), nullptr);
    // The property is spelled "SemitoneTranspose", unlike the parameter name "SemiToneTranspose".
    // Loading uses the same spelling, so both must change together or saved values are lost.
    v.setProperty("SemitoneTranspose", getHarmonicAttribute(SemiToneTranspose), nullptr);
    v.setProperty("LeftSliderPackData", getSliderPackUnchecked(LeftPack)->toBase64(), nullptr);
    v.setProperty("RightSliderPackData", getSliderPackUnchecked(RightPack)->toBase64(), nullptr);
    v.setProperty("CrossfadeValue", getHarmonicAttribute(Crossfade), nullptr);
}

void BaseHarmonicFilter::loadHarmonicState(const juce::ValueTree& v)
{
    auto& p = getProcessor();
    constexpr auto none = dispatch::DispatchType::dontSendNotification;
    // The band count comes first, as it resizes the packs that are filled below.
    p.setAttribute(NumFilterBands, static_cast<float>(v.getProperty("NumFilterBands", 0.0f)), none);
    p.setAttribute(QFactor, static_cast<float>(v.getProperty("QFactor", 0.0f)), none);
    p.setAttribute(SemiToneTranspose, static_cast<float>(v.getProperty("SemitoneTranspose", 0.0f)), none);
    getSliderPackUnchecked(LeftPack)->fromBase64(v.getProperty("LeftSliderPackData").toString());
    getSliderPackUnchecked(RightPack)->fromBase64(v.getProperty("RightSliderPackData").toString());
    // Comes last because setting the crossfade recomputes the mix pack, which needs the gains of
    // both loaded packs.
    p.setAttribute(Crossfade, static_cast<float>(v.getProperty("CrossfadeValue", 0.0f)), none);
}

//==============================================================================
HarmonicFilter::HarmonicFilter(MainController* mc, const juce::String& id, int numVoices)
    : VoiceEffectProcessor(mc, id, numVoices), BaseHarmonicFilter(mc, juce::jlimit(1, MaxBanks, numVoices) + 1),
      numBanksInUse(juce::jlimit(1, MaxBanks, numVoices))
{
    using BC = ModulatorChain::BufferedChain;
    addChainSetup({this, "X-Fade Modulation", BC::Normal, Modulation::GainMode});
    editorStateIdentifiers.add("XFadeChainShown");

    for (const char* p : {"NumFilterBands", "QFactor", "Crossfade", "SemiToneTranspose"})
        parameterNames.add(juce::Identifier(p));

    finishChainSetup();
    updateParameterSlots();
}

HarmonicFilter::~HarmonicFilter() = default;

// A voice index without a bank of its own gets the spare, so it cannot overwrite the state of a
// playing voice.
HarmonicFilterBank& HarmonicFilter::getBankForVoice(int voiceIndex) noexcept
{
    return getBank(juce::isPositiveAndBelow(voiceIndex, numBanksInUse) ? voiceIndex : numBanksInUse);
}

void HarmonicFilter::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    VoiceEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);
    prepareBanks(sampleRate);
}

void HarmonicFilter::startVoice(int voiceIndex, const RunaEvent& e)
{
    VoiceEffectProcessor::startVoice(voiceIndex, e);
    // Marks the voice whose crossfade applyEffect() shows in the mix pack.
    lastStartedVoice = voiceIndex;
    startBank(getBankForVoice(voiceIndex), e);
}

void HarmonicFilter::applyEffect(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    const auto& slot = modChains[XFadeChain];
    const auto* chain = slot.getChain();
    // An active chain replaces the crossfade setting instead of scaling it. The value at the start
    // of the range holds for the whole block.
    const float x = chain != nullptr && chain->needsProcessing() ? slot.getValueAt(startSample) : crossfade.get();

    // Voices can have different modulation values, and the mix pack has room for one. Only the
    // newest voice writes it; the sound of each voice still uses its own x.
    if (voiceIndex == lastStartedVoice)
        setCrossfadeValue(x, juce::dontSendNotification);

    processBank(getBankForVoice(voiceIndex), buffer, startSample, numSamples, x);
}

juce::ValueTree HarmonicFilter::saveToValueTree() const
{
    auto v = VoiceEffectProcessor::saveToValueTree();
    saveHarmonicState(v);
    return v;
}

void HarmonicFilter::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceEffectProcessor::loadFromValueTree(v);
    loadHarmonicState(v);
}

//==============================================================================
HarmonicMonophonicFilter::HarmonicMonophonicFilter(MainController* mc, const juce::String& id)
    : MonophonicEffectProcessor(mc, id), BaseHarmonicFilter(mc, 1)
{
    using BC = ModulatorChain::BufferedChain;
    addChainSetup({this, "X-Fade Modulation", BC::Normal, Modulation::GainMode});
    editorStateIdentifiers.add("XFadeChainShown");

    for (const char* p : {"NumFilterBands", "QFactor", "Crossfade", "SemiToneTranspose"})
        parameterNames.add(juce::Identifier(p));

    finishChainSetup();
    updateParameterSlots();
}

HarmonicMonophonicFilter::~HarmonicMonophonicFilter() = default;

void HarmonicMonophonicFilter::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MonophonicEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);
    prepareBanks(sampleRate);
}

void HarmonicMonophonicFilter::startMonophonicVoice(const RunaEvent& e)
{
    MonophonicEffectProcessor::startMonophonicVoice(e);
    // All notes share bank 0, so a new note clears the filter memory and retunes the sound that is
    // still running.
    startBank(getBank(0), e);
}

void HarmonicMonophonicFilter::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    const auto& slot = modChains[XFadeChain];
    const auto* chain = slot.getChain();
    const float x = chain != nullptr && chain->needsProcessing() ? slot.getValueAt(startSample) : crossfade.get();

    // With a single bank there is no choice of voice, so the mix pack follows each block.
    setCrossfadeValue(x, juce::dontSendNotification);
    processBank(getBank(0), buffer, startSample, numSamples, x);
}

juce::ValueTree HarmonicMonophonicFilter::saveToValueTree() const
{
    auto v = MonophonicEffectProcessor::saveToValueTree();
    saveHarmonicState(v);
    return v;
}

void HarmonicMonophonicFilter::loadFromValueTree(const juce::ValueTree& v)
{
    MonophonicEffectProcessor::loadFromValueTree(v);
    // The base state is restored first, as in HarmonicFilter, then the bands, packs and crossfade.
    loadHarmonicState(v);
}

} // namespace runa
