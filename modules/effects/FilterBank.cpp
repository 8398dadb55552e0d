/*
 * Runs one of seven filter sub-types for all voices and switches between banks built in advance.
 * The constructor creates a bank per sub-type; setMode() looks the mode up in a table and hands
 * sub-type and sub-mode to setType(), which brings the chosen bank up to date and makes it the
 * active one. Setters store their value in an atomic and pass it to the active bank alone, while
 * render and reset calls go straight to that bank. A spin lock guards the active bank. The display
 * curve is computed apart from the audio, from the stored values and the mode.
 */
#include "modules/effects/FilterBank.h"

#include "modules/dsp/LadderSubType.h"
#include "modules/dsp/MoogFilterSubType.h"
#include "modules/dsp/MultiChannelFilter.h"
#include "modules/dsp/PhaseAllpassSubType.h"
#include "modules/dsp/RingmodFilterSubType.h"
#include "modules/dsp/SimpleOnePoleSubType.h"
#include "modules/dsp/StateVariableFilterSubType.h"
#include "modules/dsp/StaticBiquadSubType.h"

#include <array>

namespace runa
{

namespace filter_bank_detail
{

// Holds a single filter, so the index given to resetVoice() makes no difference: resetting voice 5
// clears the same filter as resetting voice 0.
template <class SubTypeClass>
class InternalMonoBank final : public FilterBank::InternalBankBase
{
public:
    void setSampleRate(double newSampleRate) override { filter.setSampleRate(newSampleRate); }
    void setSubMode(int subMode) override { filter.setType(subMode); }
    void setSmoothingTime(double seconds) override { filter.setSmoothingTime(seconds); }
    void setFrequency(double f) override { filter.setFrequency(f); }
    void setQ(double newQ) override { filter.setQ(newQ); }
    void setGain(double g) override { filter.setGain(g); }
    void render(const FilterBank::RenderData& r) override { filter.render(r); }
    void resetVoice(int) override { filter.reset(); }
    void reset() override { filter.reset(); }

private:
    MultiChannelFilter<SubTypeClass> filter;
};

// Keeps one filter state per voice. Settings go to all voices in use, while render() and
// resetVoice() touch a single filter, so one voice can restart while the others ring on.
template <class SubTypeClass>
class InternalPolyBank final : public FilterBank::InternalBankBase
{
public:
    // The array size is fixed at MaxVoices, so the count is limited to it: 300 voices become 256,
    // and a negative count becomes 0.
    explicit InternalPolyBank(int voices) : numVoices(juce::jlimit(0, FilterBank::MaxVoices, voices)) {}

    void setSampleRate(double newSampleRate) override
    {
        forEach([newSampleRate](auto& f) { f.setSampleRate(newSampleRate); });
    }

    void setSubMode(int subMode) override
    {
        forEach([subMode](auto& f) { f.setType(subMode); });
    }

    void setSmoothingTime(double seconds) override
    {
        forEach([seconds](auto& f) { f.setSmoothingTime(seconds); });
    }

    void setFrequency(double freq) override
    {
        forEach([freq](auto& f) { f.setFrequency(freq); });
    }

    void setQ(double newQ) override
    {
        forEach([newQ](auto& f) { f.setQ(newQ); });
    }

    void setGain(double g) override
    {
        forEach([g](auto& f) { f.setGain(g); });
    }

    void render(const FilterBank::RenderData& r) override { filterFor(r.voiceIndex).render(r); }
    void resetVoice(int voiceIndex) override { filterFor(voiceIndex).reset(); }

    void reset() override
    {
        forEach([](auto& f) { f.reset(); });
    }

private:
    // Any index outside the voices in use, -1 included, gets the spare filter. With 16 voices,
    // index 20 therefore neither disturbs a playing voice nor reads past the array.
    MultiChannelFilter<SubTypeClass>& filterFor(int voiceIndex) noexcept
    {
        return juce::isPositiveAndBelow(voiceIndex, numVoices) ? filters[static_cast<size_t>(voiceIndex)] : spare;
    }

    template <class F>
    void forEach(F&& f)
    {
        for (int i = 0; i < numVoices; ++i)
            f(filters[static_cast<size_t>(i)]);
    }

    const int numVoices;
    std::array<MultiChannelFilter<SubTypeClass>, FilterBank::MaxVoices> filters;
    MultiChannelFilter<SubTypeClass> spare;
};

template <class SubTypeClass>
std::unique_ptr<FilterBank::InternalBankBase> makeBank(int numVoices)
{
    // Exactly one voice takes the mono bank; any other count, 0 included, takes the poly bank,
    // which limits it itself.
    if (numVoices == 1)
        return std::make_unique<InternalMonoBank<SubTypeClass>>();

    return std::make_unique<InternalPolyBank<SubTypeClass>>(numVoices);
}

// The sub-type picks the bank and the sub-mode is handed to that bank's filters as their type.
// Rows are found by position, so they must stay in the order of FilterMode: row 14 is Allpass.
struct ModeEntry
{
    int subType;
    int subMode;
};

// the sub-type and sub-mode of each mode; NoSubType keeps the running filter
constexpr ModeEntry modeTable[FilterBank::numFilterModes] = {
    {FilterBank::BiquadSubType, 0},        {FilterBank::BiquadSubType, 1},        {FilterBank::BiquadSubType, 2},
    {FilterBank::BiquadSubType, 3},        {FilterBank::BiquadSubType, 4},        {FilterBank::BiquadSubType, 5},
    {FilterBank::StateVariableSubType, 0}, {FilterBank::StateVariableSubType, 1}, {FilterBank::MoogSubType, 0},
    {FilterBank::OnePoleSubType, 0},       {FilterBank::OnePoleSubType, 1},       {FilterBank::NoSubType, -1},
    {FilterBank::StateVariableSubType, 3}, {FilterBank::StateVariableSubType, 2}, {FilterBank::AllpassSubType, 0},
    {FilterBank::LadderSubTypeIndex, 0},   {FilterBank::NoSubType, -1},           {FilterBank::RingModSubType, 0}};

} // namespace filter_bank_detail

//==============================================================================
FilterBank::FilterBank(int voices) : numVoices(voices)
{
    // Numbers 3 and 8 belong to no sub-type. createBank() returns null for them and their slots
    // stay empty, which setType() checks for.
    for (int t = 0; t < NoSubType; ++t)
        banks[static_cast<size_t>(t)] = createBank(t);

    // Has to come before setSampleRate(), which calls into the active bank without a null check,
    // and until here there is none. The pair is the table row of StateVariableLP, the initial
    // mode, for which setMode() would return early.
    setType(StateVariableSubType, 0);
    setSampleRate(44100.0);
}

FilterBank::~FilterBank() = default;

std::unique_ptr<FilterBank::InternalBankBase> FilterBank::createBank(int subType) const
{
    using namespace filter_bank_detail;

    switch (subType)
    {
    case MoogSubType:
        return makeBank<MoogFilterSubType>(numVoices);
    case LadderSubTypeIndex:
        return makeBank<LadderSubType>(numVoices);
    case StateVariableSubType:
        return makeBank<StateVariableFilterSubType>(numVoices);
    case BiquadSubType:
        return makeBank<StaticBiquadSubType>(numVoices);
    case OnePoleSubType:
        return makeBank<SimpleOnePoleSubType>(numVoices);
    case AllpassSubType:
        return makeBank<PhaseAllpassSubType>(numVoices);
    case RingModSubType:
        return makeBank<RingmodFilterSubType>(numVoices);
    default:
        return nullptr;
    }
}

void FilterBank::setMode(int newMode)
{
    if (newMode == mode.load())
        return;

    mode = newMode;

    if (juce::isPositiveAndBelow(newMode, static_cast<int>(numFilterModes)))
    {
        const auto& e = filter_bank_detail::modeTable[newMode];

        // A row with NoSubType leaves the running filter in place; the stored mode still selects
        // the curve in getCoefficients().
        if (e.subType != NoSubType)
            setType(e.subType, e.subMode);
    }
}

void FilterBank::setType(int subType, int subMode)
{
    if (subType == currentSubType.load() && subMode == currentSubMode.load())
        return;

    auto* newBank = juce::isPositiveAndBelow(subType, static_cast<int>(NoSubType))
                        ? banks[static_cast<size_t>(subType)].get()
                        : nullptr;

    // An empty slot or a number out of range leaves the active bank as it is, so the pointer is
    // never null once construction is done.
    if (newBank == nullptr)
        return;

    const juce::SpinLock::ScopedLockType sl(lock);

    // A bank that was active before still holds the filter memory of that time, which would be
    // heard on the switch. A change of sub-mode alone stays in the same bank and keeps its state,
    // so the sound goes on.
    if (newBank != bank)
        newBank->reset();

    newBank->setSubMode(subMode);
    // Setters reach only the active bank, so this one may hold old values: a frequency of 500 set
    // while the biquads ran gets to the state variable filters only here.
    newBank->setFrequency(frequency.load());
    newBank->setGain(gain.load());
    newBank->setQ(q.load());
    newBank->setSampleRate(sampleRate.load());
    currentSubType = subType;
    currentSubMode = subMode;
    bank = newBank;
}

// The setters also take the lock: a mode change on another thread may be
// deleting the bank they would reach.
void FilterBank::setFrequency(double newFrequency)
{
    // Stored before the lock is taken. If setType() gets the lock after this call, it loads the
    // new value; if it gets it first, the call below reaches the bank it switched to. Either way
    // the active bank ends up with the new frequency. The other setters follow the same order.
    frequency = newFrequency;
    const juce::SpinLock::ScopedLockType sl(lock);
    bank->setFrequency(newFrequency);
}

void FilterBank::setGain(float newGain)
{
    gain = newGain;
    const juce::SpinLock::ScopedLockType sl(lock);
    bank->setGain(newGain);
}

void FilterBank::setQ(double newQ)
{
    q = newQ;
    const juce::SpinLock::ScopedLockType sl(lock);
    bank->setQ(newQ);
}

void FilterBank::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    const juce::SpinLock::ScopedLockType sl(lock);
    bank->setSampleRate(newSampleRate);
}

void FilterBank::renderPoly(const RenderData& r)
{
    // Held for the whole render, so the bank cannot change in the middle of a block; a setter on
    // another thread spins until the block is done. The poly and mono calls are alike, since the
    // voice count settled the kind of bank at construction.
    const juce::SpinLock::ScopedLockType sl(lock);
    bank->render(r);
}

void FilterBank::renderMono(const RenderData& r)
{
    const juce::SpinLock::ScopedLockType sl(lock);
    bank->render(r);
}

void FilterBank::resetVoice(int voiceIndex)
{
    const juce::SpinLock::ScopedLockType sl(lock);
    bank->resetVoice(voiceIndex);
}

void FilterBank::reset()
{
    const juce::SpinLock::ScopedLockType sl(lock);
    bank->reset();
}

void FilterBank::setDisplayModValues(double newFrequency, float newGainFactor) noexcept
{
    displayFrequency = static_cast<float>(newFrequency);
    displayGainFactor = newGainFactor;
}

FilterDataObject::CoefficientData FilterBank::getCoefficients() const
{
    // Takes no lock: the atomics are read one by one, so a curve computed during a change can mix
    // old and new values. A gain of 2.0 with a display factor of 0.5 draws the curve for 1.0,
    // which is flat for a shelf or peak.
    return makeCoefficients(sampleRate.load(), displayFrequency.load(), q.load(),
                            gain.load() * displayGainFactor.load(), mode.load());
}

FilterDataObject::CoefficientData FilterBank::makeCoefficients(double sr, double f, double q, double g, int mode)
{
    using C = juce::IIRCoefficients;

    // The negated comparison also catches NaN, which would pass a plain test for sr < 1.0.
    if (!(sr >= 1.0))
        sr = 44100.0;

    // At 44100 Hz a frequency of 30000 becomes 22050. NaN and infinity are replaced first, as a
    // range limit cannot order NaN; infinity thus gives 20 and not the upper end.
    f = std::isfinite(f) ? juce::jlimit(20.0, sr * 0.5, f) : 20.0;
    q = std::isfinite(q) ? juce::jlimit(0.3, 8.0, q) : 1.0;
    const auto gf = static_cast<float>(std::isfinite(g) ? juce::jlimit(0.01, 32.0, g) : 1.0);

    FilterDataObject::CoefficientData d;
    d.numStages = 1;

    switch (mode)
    {
    case LowPass:
    case OnePoleLowPass:
        // Leaves q out, so resonance does not change these two curves, unlike the low-pass of
        // ResoLow below.
        d.obj = C::makeLowPass(sr, f);
        break;
    case HighPass:
        d.obj = C::makeHighPass(sr, f, q);
        break;
    case OnePoleHighPass:
        d.obj = C::makeHighPass(sr, f);
        break;
    case LowShelf:
        d.obj = C::makeLowShelf(sr, f, q, gf);
        break;
    case HighShelf:
        d.obj = C::makeHighShelf(sr, f, q, gf);
        break;
    case Peak:
    case StateVariablePeak:
        d.obj = C::makePeakFilter(sr, f, q, gf);
        break;
    case ResoLow:
    case StateVariableLP:
    case MoogLP:
        d.obj = C::makeLowPass(sr, f, q);
        break;
    case StateVariableHP:
        d.obj = C::makeHighPass(sr, f, q);
        break;
    case StateVariableNotch:
        d.obj = C::makeNotchFilter(sr, f, q);
        break;
    case StateVariableBandPass:
        d.obj = C::makeBandPass(sr, f, q);
        break;
    case Allpass:
    case RingMod:
        // An all-pass shifts only the phase, so its magnitude curve is flat.
        d.obj = C::makeAllPass(sr, f, q);
        break;
    case LadderFourPoleLP:
        // The limit of 8 was applied before the doubling, so the factory can get a q of up to 16.
        d.obj = C::makeLowPass(sr, f, 2.0 * q);
        break;
    case LadderFourPoleHP:
        d.obj = C::makeHighPass(sr, f, 2.0 * q);
        break;
    default:
        for (auto& c : d.obj.coefficients)
            c = 0.0f;
        break;
    }

    return d;
}

} // namespace runa
