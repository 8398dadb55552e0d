/*
 * Plays two drawn curves as an envelope by moving a position through a table, one step per sample.
 * The steps come from the times and the sample rate, and startVoice() adds per-voice speed factors
 * from the two chains. From there getNextValue() does all the work: it reads the attack table,
 * holds, and after stopVoice() reads the release table scaled by the level reached. In monophonic
 * mode all voices share one state, driven by the number of pressed keys. The position of the last
 * started voice is also posted to both tables for display.
 */
#include "modules/modulators/TableEnvelope.h"

#include <cmath>

namespace runa
{

TableEnvelope::TableEnvelope(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), EnvelopeModulator(mc, id, numVoices, mode), LookupTableProcessor(mc, 2),
      attackChain(mc, "AttackTime Modulation", numVoices, GainMode, this),
      releaseChain(mc, "ReleaseTime Modulation", numVoices, GainMode, this)
{
    parameterNames.add("Attack");
    parameterNames.add("Release");
    updateParameterSlots();

    editorStateIdentifiers.add("AttackChainShown");
    editorStateIdentifiers.add("ReleaseChainShown");

    for (int i = 0; i < numVoices; ++i)
        states.add(createSubclassedState(i));

    monophonicState.reset(createSubclassedState(-1));

    for (auto* c : {&attackChain, &releaseChain})
    {
        c->setIsVoiceStartChain(true);
        c->setParentProcessor(this);
    }

    // The release table starts as a straight fall from 1 to 0. Beginning at 1 matters, since its
    // values multiply the level at key up and another first value would make the output jump.
    if (auto* t = getReleaseTable())
    {
        juce::Array<Table::CurvePoint> points;
        points.add({0.0f, 1.0f, 0.5f});
        points.add({1.0f, 0.0f, 0.5f});
        t->replacePoints(points);
    }

    setTextConverters();

    const auto none = dispatch::DispatchType::dontSendNotification;
    setAttribute(Attack, 20.0f, none);
    setAttribute(Release, 20.0f, none);
}

TableEnvelope::~TableEnvelope() = default;

// With an attribute of 20 ms, a value of 0.5 reads "10 ms".
juce::String TableEnvelope::getTimeText(const juce::WeakReference<Processor>& envelope, int attribute, float value)
{
    if (auto* p = envelope.get())
        return juce::String(juce::roundToInt(p->getAttribute(attribute) * value)) + " ms";

    return {};
}

void TableEnvelope::setTextConverters()
{
    // The converters are handed to other objects that may outlive this envelope, so they hold it
    // weakly and getTimeText() returns an empty text once it is gone.
    const juce::WeakReference<Processor> self(this);
    const auto attackText = [self](float v) { return getTimeText(self, Attack, v); };
    const auto releaseText = [self](float v) { return getTimeText(self, Release, v); };

    attackChain.setTableValueConverter(attackText);
    releaseChain.setTableValueConverter(releaseText);

    if (auto* t = getAttackTable())
        t->setXTextConverter(attackText);

    if (auto* t = getReleaseTable())
        t->setXTextConverter(releaseText);
}

void TableEnvelope::linkedDataChanged(DataType, int)
{
    setTextConverters();
}

SampleLookupTable* TableEnvelope::getAttackTable() const
{
    return dynamic_cast<SampleLookupTable*>(getTableUnchecked(0));
}

SampleLookupTable* TableEnvelope::getReleaseTable() const
{
    return dynamic_cast<SampleLookupTable*>(getTableUnchecked(1));
}

Processor* TableEnvelope::getChild(int index)
{
    return index == AttackChain ? &attackChain : index == ReleaseChain ? &releaseChain : nullptr;
}

const Processor* TableEnvelope::getChild(int index) const
{
    return const_cast<TableEnvelope*>(this)->getChild(index);
}

float TableEnvelope::getAttribute(int index) const
{
    switch (index)
    {
    case Monophonic:
    case Retrigger:
        return EnvelopeModulator::getAttribute(index);
    case Attack:
        return attack;
    case Release:
        return release;
    default:
        return -1.0f;
    }
}

float TableEnvelope::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case Monophonic:
    case Retrigger:
        return EnvelopeModulator::getDefaultAttribute(index);
    case Attack:
    case Release:
        return 20.0f;
    default:
        return -1.0f;
    }
}

// Returns the table points to advance per sample: 20 ms at 48000 Hz is 960 samples, so 512 / 960 =
// 0.533. A time of 0, or a sample rate not yet set, gives the full length, which crosses the table
// in one sample.
double TableEnvelope::calculateStep(float milliseconds) const
{
    const double samples = getSampleRate() * static_cast<double>(milliseconds) / 1000.0;
    return samples > 0.0 ? TableLength / samples : TableLength;
}

// NaN and infinity also count as 0, while Monophonic and Retrigger pass the value on unchanged.
void TableEnvelope::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    // a negative time would run the table position below its first point
    const float ms = std::isfinite(value) ? juce::jmax(0.0f, value) : 0.0f;

    switch (index)
    {
    case Monophonic:
    case Retrigger:
        EnvelopeModulator::applyAttribute(index, value, n);
        break;
    case Attack:
        attack = ms;
        attackStep = calculateStep(ms);
        break;
    case Release:
        release = ms;
        releaseStep = calculateStep(ms);
        break;
    default:
        break;
    }
}

void TableEnvelope::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    EnvelopeModulator::prepareToPlay(sampleRate, samplesPerBlock);

    if (samplesPerBlock > 0)
    {
        // Converts the display rate into a number of blocks: 48000 Hz with 512 samples gives 93.75
        // blocks a second, and divided by 30 that rounds to 3. Large blocks would round to 0,
        // hence the minimum of 1.
        displayInterval = juce::jmax(1, juce::roundToInt(sampleRate / samplesPerBlock / DisplayRate));
        displayCounter = 0;
    }

    // Setting the stored times again recomputes both steps for the new sample rate.
    const auto none = dispatch::DispatchType::dontSendNotification;
    setAttribute(Attack, attack, none);
    setAttribute(Release, release, none);

    attackChain.prepareToPlay(sampleRate, samplesPerBlock);
    releaseChain.prepareToPlay(sampleRate, samplesPerBlock);
}

void TableEnvelope::handleEvent(const RunaEvent& e)
{
    EnvelopeModulator::handleEvent(e);

    for (auto* c : {&attackChain, &releaseChain})
        if (c->needsProcessing())
            c->handleEvent(e);
}

TableEnvelope::TableEnvelopeState* TableEnvelope::getStateForVoice(int voiceIndex) const noexcept
{
    if (isInMonophonicMode())
        return static_cast<TableEnvelopeState*>(monophonicState.get());

    return static_cast<TableEnvelopeState*>(states[voiceIndex]);
}

float TableEnvelope::startVoice(int voiceIndex)
{
    auto* s = getStateForVoice(voiceIndex);

    if (s == nullptr)
        return 0.0f;

    // A monophonic envelope without retrigger starts afresh only on the first pressed key; further
    // keys let it run on.
    const bool restart = !isInMonophonicMode() || shouldRetrigger() || getNumPressedKeys() == 1;

    if (restart)
    {
        float attackValue = 1.0f, releaseValue = 1.0f;

        if (attackChain.needsProcessing())
        {
            attackChain.startVoice(voiceIndex);
            attackValue = attackChain.getConstantVoiceValue(voiceIndex);
        }

        if (releaseChain.needsProcessing())
        {
            releaseChain.startVoice(voiceIndex);
            releaseValue = releaseChain.getConstantVoiceValue(voiceIndex);
        }

        // The factors multiply the step, so a chain value of 0.5 gives 2 and halves the time. The
        // lower bound of 0.001 avoids a division by 0 and caps the factor at about 1000.
        s->attackFactor = 1.0f / juce::jmax(attackValue, 0.001f);
        s->releaseFactor = 1.0f / juce::jmax(releaseValue, 0.001f);
        s->position = 0.0;

        // A chain value at or near 0 counts as no attack at all, like a time of 0: the voice goes
        // straight to full level without reading the table.
        if (attack == 0.0f || s->attackFactor > 998.0f)
        {
            s->phase = Phase::Sustain;
            s->value = 1.0f;
        }
        else
        {
            // With another key still down the envelope is probably above the table's first point,
            // so it glides there before the attack instead of jumping.
            s->phase = isInMonophonicMode() && getNumPressedKeys() > 1 ? Phase::LegatoGlide : Phase::Attack;
        }
    }

    // This already consumes one step of the state, also when a running monophonic envelope was
    // left alone.
    return getNextValue(*s);
}

// Keeps the present level as the scale for the release table and rewinds the position, which an
// interrupted attack leaves in mid table. Stopped at 0.6, a release table reading 0.5 gives 0.3.
void TableEnvelope::releaseState(TableEnvelopeState& s)
{
    s.releaseStartValue = s.value;
    s.phase = Phase::Release;
    s.position = 0.0;
}

void TableEnvelope::stopVoice(int voiceIndex)
{
    if (isInMonophonicMode() && getNumPressedKeys() > 0)
        return;

    if (auto* s = getStateForVoice(voiceIndex))
        releaseState(*s);
}

bool TableEnvelope::isPlaying(int voiceIndex) const
{
    // The shared state keeps reporting as playing even when its phase is Idle.
    if (isInMonophonicMode())
        return true;

    auto* s = getStateForVoice(voiceIndex);
    return s != nullptr && s->phase != Phase::Idle;
}

void TableEnvelope::reset(int voiceIndex)
{
    if (isInMonophonicMode())
        return;

    EnvelopeModulator::reset(voiceIndex);

    if (auto* s = getStateForVoice(voiceIndex))
    {
        s->phase = Phase::Idle;
        s->value = 0.0f;
    }

    setOutputValue(0.0f);
}

// Advances one voice by one sample and returns its level. Sustain and Idle leave the value as it
// is, so the sustain level is the last one read from the attack table, or 1 if the attack was
// skipped.
float TableEnvelope::getNextValue(TableEnvelopeState& s)
{
    auto* attackTable = getAttackTable();
    auto* releaseTable = getReleaseTable();

    // positions stay inside the table whatever the times are
    const auto lookup = [](SampleLookupTable* t, double position)
    {
        return t != nullptr
                   ? t->getInterpolatedValue(juce::jlimit(0.0, 1.0, position / TableLength), juce::dontSendNotification)
                   : 0.0f;
    };

    switch (s.phase)
    {
    case Phase::Attack:
        s.value = lookup(attackTable, s.position);
        s.position += static_cast<double>(s.attackFactor) * attackStep.get();

        if (s.position >= TableLength)
        {
            s.position = 0.0;

            // An attack curve that ends at or near 0 leaves nothing to hold. A polyphonic voice
            // then goes on to its release by itself and becomes Idle without waiting for key up; a
            // sustained one would keep isPlaying() true.
            const bool oneShot =
                attackTable != nullptr && attackTable->readData()[SampleLookupTable::TableSize - 1] <= 0.01f;

            if (!isInMonophonicMode() && oneShot)
                releaseState(s);
            else
                s.phase = Phase::Sustain;
        }
        break;
    case Phase::LegatoGlide:
    {
        // Moves by 0.005 per sample, so a full swing from 1 to 0 takes about 200 samples whatever
        // the attack time is. Passing the target snaps the value to it, so the attack begins
        // exactly on its first point.
        const float target = lookup(attackTable, 0.0);
        const bool falling = s.value > target;
        s.value += falling ? -0.005f : 0.005f;

        const float v = juce::jlimit(0.0f, 1.0f, s.value);

        if (falling ? v <= target : v >= target)
        {
            s.value = target;
            s.phase = Phase::Attack;
        }
        break;
    }
    case Phase::Release:
        // The position moves before the lookup, so a step of the full length ends the release on
        // its first sample. The end always gives 0, even if the table's last point is higher.
        s.position += static_cast<double>(s.releaseFactor) * releaseStep.get();

        if (s.position >= TableLength)
        {
            s.phase = Phase::Idle;
            s.value = 0.0f;
        }
        else
        {
            s.value = lookup(releaseTable, s.position) * s.releaseStartValue;
        }
        break;
    case Phase::Sustain:
    case Phase::Idle:
        break;
    }

    return s.value;
}

void TableEnvelope::calculateBlock(int startSample, int numSamples)
{
    float* d = getCalculatedValues() + startSample;
    auto* s = getStateForVoice(getCurrentVoice());

    if (s == nullptr)
    {
        juce::FloatVectorOperations::clear(d, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        d[i] = getNextValue(*s);

    // Several voices may run through here per block; following just the newest keeps the display
    // from flickering between them.
    if (getCurrentVoice() == getLastStartedVoice())
        updateDisplay(*s);
}

void TableEnvelope::updateDisplay(const TableEnvelopeState& s)
{
    if (++displayCounter < displayInterval)
        return;

    displayCounter = 0;

    // The attack marker stays at the right end during sustain and release, and both markers return
    // to the left when idle.
    const float p = static_cast<float>(s.position / TableLength);
    float a = 0.0f, r = 0.0f;

    switch (s.phase)
    {
    case Phase::Attack:
    case Phase::LegatoGlide:
        a = p;
        break;
    case Phase::Sustain:
        a = 1.0f;
        break;
    case Phase::Release:
        a = 1.0f;
        r = p;
        break;
    case Phase::Idle:
        break;
    }

    if (auto* t = getAttackTable())
        t->postDisplayValue(a);

    if (auto* t = getReleaseTable())
        t->postDisplayValue(r);
}

juce::ValueTree TableEnvelope::saveToValueTree() const
{
    auto v = EnvelopeModulator::saveToValueTree();
    v.setProperty("Attack", attack.get(), nullptr);
    v.setProperty("Release", release.get(), nullptr);

    if (auto* t = getAttackTable())
        v.setProperty("AttackTableData", t->toBase64String(), nullptr);

    if (auto* t = getReleaseTable())
        v.setProperty("ReleaseTableData", t->toBase64String(), nullptr);

    return v;
}

void TableEnvelope::loadFromValueTree(const juce::ValueTree& v)
{
    EnvelopeModulator::loadFromValueTree(v);

    const auto none = dispatch::DispatchType::dontSendNotification;
    setAttribute(Attack, static_cast<float>(v.getProperty("Attack", 0.0f)), none);
    setAttribute(Release, static_cast<float>(v.getProperty("Release", 0.0f)), none);

    // Without stored table data the current curve is kept, whereas a missing time above loads as
    // 0.
    if (auto* t = getAttackTable(); t != nullptr && v.hasProperty("AttackTableData"))
        t->fromBase64String(v.getProperty("AttackTableData").toString());

    if (auto* t = getReleaseTable(); t != nullptr && v.hasProperty("ReleaseTableData"))
        t->fromBase64String(v.getProperty("ReleaseTableData").toString());
}

} // namespace runa
