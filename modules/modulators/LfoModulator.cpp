/*
 * Renders the LFO sample by sample and lets two internal chains act on it. In calculateBlock,
 * getNextRawValue reads the waveform at the phase, applies fade and mode and moves the phase on;
 * then the block is smoothed, the chains are computed, the speed is refreshed when due and the
 * intensity comes last. Note-ons restart the phase through resetPhase, while settings reach the
 * rendering through shared atomics such as phaseIncrement and currentTable. The phase stands still
 * until updateFrequency has seen a positive sample rate.
 */
#include "modules/modulators/LfoModulator.h"

#include "core/util/TempoSyncer.h"
#include "frontend/MainController.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/modulators/ModulatorTableTexts.h"
#include "modules/synth/GlobalModulatorContainer.h"

#include <cmath>

namespace runa
{

LfoModulator::Tables::Tables()
{
    juce::Random r;
    r.setSeedRandomly();

    for (int j = 0; j < TableSize; ++j)
    {
        const float x = static_cast<float>(j);
        // The cosine starts at 1 and falls to 0 at point 256. Since readers take 1 minus the
        // point, the raw sine starts at 0 and peaks in mid-cycle.
        sine[j] = 0.5f * std::cos(x * juce::MathConstants<float>::pi / 256.0f) + 0.5f;
        triangle[j] = j < 256 ? 1.0f - 2.0f * x / 512.0f : 2.0f * x / 512.0f - 1.0f;
        saw[j] = x / 512.0f;
        square[j] = j < 256 ? 1.0f : 0.0f;
    }

    // 16 runs of 32 equal points fill the 512 points. This is only a picture for displays; the
    // audible random values are drawn in getNextRawValue.
    for (int run = 0; run < 16; ++run)
    {
        const float v = r.nextFloat();

        for (int j = 0; j < 32; ++j)
            randomDisplay[run * 32 + j] = v;
    }
}

const LfoModulator::Tables& LfoModulator::getTables()
{
    // filled by the first caller; the language makes concurrent first calls wait
    static const Tables tables;
    return tables;
}

LfoModulator::LfoModulator(MainController* mc, const juce::String& id, int mode)
    : Modulation(mode), TimeVariantModulator(mc, id, mode), ProcessorWithStaticExternalData(mc, 1, 1, 0, 1)
{
    // Fills the shared tables on the constructing thread, so that a later call while rendering
    // finds them ready.
    getTables();

    // The names follow the order of the Parameters enum, because an attribute is addressed by its
    // index; a new parameter needs the same place in both.
    for (const char* p : {"Frequency", "FadeIn", "WaveFormType", "Legato", "TempoSync", "SmoothingTime", "NumSteps",
                          "LoopEnabled", "PhaseOffset", "SyncToMasterClock", "IgnoreNoteOn"})
        parameterNames.add(juce::Identifier(p));

    updateParameterSlots();

    editorStateIdentifiers.add("IntensityChainShown");
    editorStateIdentifiers.add("FrequencyChainShown");

    using Slot = ModulatorChain::BufferedChain;
    // The order must match InternalChains, since the slots are later fetched as
    // chains[IntensityChain] and chains[FrequencyChain].
    chains.addSetup({this, "LFO Intensity Mod", Slot::Normal, Modulation::GainMode});
    chains.addSetup({this, "LFO Frequency Mod", Slot::Normal, Modulation::GainMode});
    chains.build();

    for (auto& c : chains)
        if (auto* f = c.getChain()->getFactoryType())
            f->setConstrainer(new NoGlobalEnvelopeConstrainer(), true);

    // The text converters are stored in other objects and may be called after the LFO has gone, so
    // they hold a weak reference and then return an empty text.
    const juce::WeakReference<Processor> self(this);

    chains[IntensityChain].getChain()->setTableValueConverter(
        [self](float v) -> juce::String
        {
            if (auto* p = dynamic_cast<Modulation*>(self.get()))
                return juce::String(juce::roundToInt(p->getIntensity() * v * 100.0f)) + "%";

            return {};
        });

    chains[FrequencyChain].getChain()->setTableValueConverter([self](float v) { return getFrequencyText(self, v); });

    if (auto* t = getCustomTable())
        t->setXTextConverter([self](float v) { return getFrequencyText(self, v); });

    setValueTransform([](float v) { return 2.0f * v - 1.0f; });

    attachToDataObject(getTableUnchecked(0), true);
    attachToDataObject(getSliderPackUnchecked(0), true);
    attachToDataObject(getDisplayBufferUnchecked(0), true);

    updateTablePointer();

    if (mc != nullptr)
        mc->addTempoListener(this);
}

LfoModulator::~LfoModulator()
{
    // The listener goes first, so that no tempo callback reaches an LFO whose data and chains are
    // being taken down.
    if (auto* mc = getMainController())
        mc->removeTempoListener(this);

    attachToDataObject(getTableUnchecked(0), false);
    attachToDataObject(getSliderPackUnchecked(0), false);
    attachToDataObject(getDisplayBufferUnchecked(0), false);

    chains.destroyAll();
}

juce::String LfoModulator::getFrequencyText(const juce::WeakReference<Processor>& lfo, float value)
{
    auto* p = dynamic_cast<LfoModulator*>(lfo.get());

    if (p == nullptr)
        return {};

    if (p->tempoSync.get())
        return juce::String(juce::roundToInt(value * 100.0f)) + "% of " + TempoSyncer::getTempoName(p->tempoIndex);

    // The period in ms times the share: at 4 Hz a value of 0.5 gives 1 / 4 * 0.5 * 1000 = 125 ms.
    return juce::String(juce::roundToInt(1.0f / p->frequency * value * 1000.0f)) + " ms";
}

SampleLookupTable* LfoModulator::getCustomTable() const
{
    return dynamic_cast<SampleLookupTable*>(getTableUnchecked(0));
}

SliderPackData* LfoModulator::getStepPack() const
{
    return getSliderPackUnchecked(0);
}

ModulatorChain* LfoModulator::getInternalChain(int index) noexcept
{
    return juce::isPositiveAndBelow(index, chains.size()) ? chains[index].getChain() : nullptr;
}

Processor* LfoModulator::getChild(int index)
{
    return getInternalChain(index);
}

const Processor* LfoModulator::getChild(int index) const
{
    return const_cast<LfoModulator*>(this)->getInternalChain(index);
}

//==============================================================================
float LfoModulator::getAttribute(int index) const
{
    switch (index)
    {
    case Frequency:
        // One index serves two members: the division index while tempo sync is on, the rate in Hz
        // otherwise. applyAttribute makes the same choice.
        return tempoSync.get() ? static_cast<float>(tempoIndex.get()) : frequency.get();
    case FadeIn:
        return fadeInTime;
    case WaveFormType:
        return static_cast<float>(waveform.get());
    case Legato:
        return legato.get() ? 1.0f : 0.0f;
    case TempoSync:
        return tempoSync.get() ? 1.0f : 0.0f;
    case SmoothingTime:
        return smoothingTime;
    case NumSteps:
        // The step count has no member here; the slider pack owns it.
        return static_cast<float>(getStepPack() != nullptr ? getStepPack()->getNumSliders() : 0);
    case LoopEnabled:
        return loopEnabled.get() ? 1.0f : 0.0f;
    case PhaseOffset:
        return static_cast<float>(phaseOffset.get());
    case SyncToMasterClock:
        return syncToClock.get() ? 1.0f : 0.0f;
    case IgnoreNoteOn:
        return ignoreNoteOn.get() ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float LfoModulator::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case Frequency:
        return tempoSync.get() ? 8.0f : 3.0f;
    case FadeIn:
        return 1000.0f;
    case WaveFormType:
    case Legato:
    case LoopEnabled:
        return 1.0f;
    case SmoothingTime:
        return 5.0f;
    case NumSteps:
        return 16.0f;
    case TempoSync:
    case PhaseOffset:
    case SyncToMasterClock:
    case IgnoreNoteOn:
        return 0.0f;
    default:
        return -1.0f;
    }
}

void LfoModulator::applyAttribute(int index, float value, dispatch::DispatchType)
{
    // a value beyond the int range (or NaN) has no truncation: it reads 0
    const int truncated = std::isfinite(value) && std::abs(value) < 1.0e9f ? static_cast<int>(value) : 0;

    switch (index)
    {
    case Frequency:
        if (tempoSync.get())
            tempoIndex = truncated;
        else
            frequency = value;

        updateFrequency();
        break;
    case FadeIn:
        if (value != fadeInTime.get())
        {
            fadeInTime = value;
            setFadeInTime(value);
        }
        break;
    case WaveFormType:
        waveform = truncated;
        // The pointer changes before the display is told, because getWaveformTableValues reads
        // currentTable for the table shapes.
        updateTablePointer();
        triggerTableUpdate();
        break;
    case Legato:
        legato = value >= 0.5f;
        break;
    case TempoSync:
        tempoSync = value >= 0.5f;
        break;
    case SmoothingTime:
        smoothingTime = value;
        smoother.setSmoothingTime(value);
        break;
    case NumSteps:
        if (auto* pack = getStepPack())
            pack->setNumSliders(juce::jmax(1, truncated));
        break;
    case LoopEnabled:
        loopEnabled = value > 0.5f;
        break;
    case PhaseOffset:
        // Takes effect at the next resetPhase; a running cycle is not moved.
        phaseOffset = static_cast<double>(value);
        break;
    case SyncToMasterClock:
        syncToClock = value > 0.5f;
        break;
    case IgnoreNoteOn:
    {
        const bool on = value > 0.5f;

        // the audio thread owns the phase: it restarts at the next block
        if (!ignoreNoteOn.exchange(on) && on)
            restartRequested = true;
        break;
    }
    default:
        break;
    }
}

void LfoModulator::updateTablePointer()
{
    const auto& t = getTables();

    switch (waveform.get())
    {
    case Triangle:
        currentTable = t.triangle;
        break;
    case Saw:
        currentTable = t.saw;
        break;
    case Square:
        currentTable = t.square;
        break;
    case Random:
        // Random reads no table while rendering. Readers of a table waveform fall back to the sine
        // on null.
        currentTable = nullptr;
        break;
    case Custom:
        // This is a raw pointer into the table object's data, so it has to be fetched again
        // whenever another table is linked; linkedDataChanged does so.
        currentTable = getCustomTable() != nullptr ? getCustomTable()->readData() : t.sine;
        break;
    default:
        currentTable = t.sine;
        break;
    }
}

void LfoModulator::updateFrequency()
{
    const double sr = getSampleRate();

    if (sr <= 0.0)
    {
        phaseIncrement = 0.0;
        return;
    }

    double f = frequency.get();

    if (tempoSync.get())
    {
        auto* mc = getMainController();
        const double bpm = mc != nullptr ? mc->getBpm() : 0.0;
        // Without a controller or a positive tempo, the division is timed at 120 bpm.
        f = TempoSyncer::getTempoInHertz(bpm > 0.0 ? bpm : 120.0, tempoIndex);
    }

    // The increment counts table points per sample: 3 Hz at 48000 Hz with a factor of 1 gives 3 /
    // 48000 * 512 = 0.032, so a cycle lasts 16000 samples.
    phaseIncrement = f * static_cast<double>(frequencyFactor.get()) / sr * static_cast<double>(TableSize);
}

void LfoModulator::resetPhase()
{
    phase = phaseOffset.get() * TableSize;
    lastCycleIndex = 0;
    // -1 marks "nothing held yet"; getNextRawValue fills it once when a one-shot shape reaches its
    // end.
    heldValue = -1.0f;

    if (waveform.get() == Steps)
    {
        stepIndex = 0;

        if (auto* pack = getStepPack())
        {
            // Loads the first step directly, because getNextRawValue fetches a step only when the
            // cycle index changes. The value is inverted like the table points.
            currentStepValue = 1.0f - pack->getValue(0);
            pack->setDisplayedIndex(0);
        }
    }

    fadeValue = 0.0f;
}

void LfoModulator::setFadeInTime(float milliseconds)
{
    // With coefficient 0 and offset 1, the fade value is 1 from the first sample on.
    if (milliseconds == 0.0f)
    {
        fadeCoefficient = 0.0f;
        fadeOffset = 1.0f;
        return;
    }

    // Each sample computes fade = k * fade + offset, which heads for 1 + a = 1.3 and is clipped at
    // 1. Aiming past 1 lets the curve arrive in finite time: k is chosen so that after numSamples
    // the remainder is 0.3 / 1.3 of the way, and 1.3 * (1 - 0.3 / 1.3) = 1. The lower bound on
    // numSamples keeps the division defined when no sample rate is known.
    const float a = FadeTargetRatio;
    const float numSamples = juce::jmax(static_cast<float>(getSampleRate()) * 0.001f * milliseconds, 1.0e-6f);
    const float k = std::exp(-std::log((1.0f + a) / a) / numSamples);
    fadeCoefficient = k;
    fadeOffset = (1.0f + a) * (1.0f - k);
}

void LfoModulator::syncToMasterClock(double ppqPosition)
{
    if (!syncToClock.get() || !tempoSync.get())
        return;

    const double length = TempoSyncer::getTempoFactor(tempoIndex);

    // Only the position within the division counts: with a length of 1 quarter note, position 2.25
    // leaves 0.25 and gives phase 128. A length of 0 or a position that is not finite leaves the
    // phase alone.
    if (length > 0.0 && std::isfinite(ppqPosition))
        phase = std::round(std::fmod(ppqPosition, length) / length * TableSize);
}

float LfoModulator::getNextRawValue()
{
    const double increment = phaseIncrement;
    const int i = static_cast<int>(phase);
    const float frac = static_cast<float>(phase - static_cast<double>(i));

    const int previousCycle = lastCycleIndex;
    // The phase is not wrapped at 512, so this counts cycles since the restart. It looks one
    // increment ahead: at phase 511.98 with increment 0.032 the index already becomes 1, and a new
    // random value or step starts on this sample.
    const int cycle = static_cast<int>(std::floor((phase + increment) / TableSize));
    lastCycleIndex = cycle;

    const int type = waveform;
    float v;

    if (type == Random)
    {
        if (cycle != previousCycle)
            randomValue = random.nextFloat();

        v = randomValue;
    }
    else if (type == Steps)
    {
        auto* pack = getStepPack();
        const int numSteps = pack != nullptr ? juce::jmax(1, pack->getNumSliders()) : 1;

        if (cycle == previousCycle || pack == nullptr)
        {
            v = currentStepValue;
        }
        else if (!loopEnabled.get() && stepIndex + 1 == numSteps)
        {
            // One-shot sequence: once the last step is current, its value is fetched once and kept
            // until resetPhase clears it. Here heldValue is already inverted.
            if (heldValue == -1.0f)
                heldValue = 1.0f - pack->getValue(numSteps - 1);

            v = heldValue;
            currentStepValue = heldValue;
        }
        else
        {
            // The double modulo keeps the index in range for negative cycles too: cycle -1 with 4
            // steps gives (-1 + 4) % 4 = 3.
            stepIndex = ((cycle % numSteps) + numSteps) % numSteps;
            const float newValue = 1.0f - pack->getValue(stepIndex);
            pack->setDisplayedIndex(stepIndex);
            // The first sample of a step is the mean of both steps, which halves the jump: from
            // 0.2 to 0.8 it goes through 0.5.
            v = 0.5f * (currentStepValue + newValue);
            currentStepValue = newValue;
        }
    }
    else if (type == Custom && !loopEnabled.get() && phase > TableSize - 1)
    {
        // One-shot table: past point 511 the last point is held, so interpolation can't run back
        // to the start. Unlike the step case, heldValue is the stored point and is inverted on
        // output.
        if (heldValue == -1.0f)
        {
            const float* t = currentTable;
            heldValue = t != nullptr ? t[TableSize - 1] : 0.0f;
        }

        v = 1.0f - heldValue;
    }
    else
    {
        const float* t = currentTable.get() != nullptr ? currentTable.get() : getTables().sine;
        // The mask works as a modulo because TableSize is a power of two. At phase 511.25 it
        // blends 0.75 of point 511 with 0.25 of point 0.
        const int i0 = i & (TableSize - 1);
        const int i1 = (i + 1) & (TableSize - 1);
        v = 1.0f - ((1.0f - frac) * t[i0] + frac * t[i1]);
    }

    fadeValue = juce::jlimit(0.0f, 1.0f, fadeCoefficient * fadeValue + fadeOffset);
    const float f = fadeValue;

    switch (getMode())
    {
    case GainMode:
        // The fade starts from the neutral value of each mode: 1 for gain, 0 for unipolar pitch
        // and pan, 0.5 for bipolar signals. With f = 0.5 and v = 1, gain gives 0.5 and bipolar
        // pitch 0.75.
        v = 1.0f - f * v;
        break;
    case PitchMode:
    case PanMode:
        v = isBipolar() ? (1.0f - f) * 0.5f + f * v : f * v;
        break;
    case GlobalMode:
        v = isBipolar() ? (1.0f - f) * 0.5f + f * v : 1.0f - f * v;
        break;
    default:
        break;
    }

    phase += increment;
    return v;
}

float LfoModulator::getNextValue()
{
    const float v = smoother.smooth(getNextRawValue());
    lastOutputValue = v;
    return v;
}

void LfoModulator::applyIntensityChain(float* d, int startSample, int numSamples)
{
    auto& slot = chains[IntensityChain];
    const float* values = slot.getVoiceValues(startSample);
    const float constant = slot.getConstantValue();
    const int mode = getMode();
    const bool bipolar = isBipolar();

    for (int i = 0; i < numSamples; ++i)
    {
        // The chain pulls the signal towards the same neutral value as the fade does. With m = 0.5
        // and d = 0.2 the result is 0.1 for unipolar pitch or pan, 0.35 for bipolar and 0.6 for
        // gain. A null buffer means one constant for the whole block.
        const float m = values != nullptr ? values[i] : constant;

        if ((mode == PitchMode || mode == PanMode) && !bipolar)
            d[i] = m * d[i];
        else if ((mode == PitchMode || mode == PanMode || mode == GlobalMode) && bipolar)
            d[i] = m * d[i] + (1.0f - m) * 0.5f;
        else
            d[i] = m * d[i] + (1.0f - m);
    }
}

void LfoModulator::calculateBlock(int startSample, int numSamples)
{
    // An empty block has no last sample to store in lastOutputValue below.
    if (numSamples <= 0)
        return;

    // The exchange clears the request as it reads it, so one request restarts the phase once.
    if (restartRequested.exchange(false))
        resetPhase();

    float* d = getCalculatedValues() + startSample;

    for (int i = 0; i < numSamples; ++i)
        d[i] = getNextRawValue();

    // one smoothing step per sample, the smoother's lock taken once
    smoother.smoothBlockLocked(d, numSamples);
    lastOutputValue = d[numSamples - 1];

    {
        const juce::SpinLock::ScopedLockType sl(rulerLock);

        // The display position is posted on every tenth block once prepareToPlay has set the
        // limit.
        if (++rulerCounter >= rulerLimit)
        {
            rulerCounter = 0;

            if (waveform.get() == Custom)
                if (auto* t = getCustomTable())
                    t->postDisplayValue(!loopEnabled.get() && phase >= TableSize
                                            ? 1.0f
                                            : static_cast<float>(static_cast<int>(phase) % TableSize) / TableSize);
        }
    }

    for (auto& c : chains)
    {
        // The chains must be computed before their values are read for the speed and the intensity
        // below.
        c.calculateMonophonicValues(startSample, numSamples);
        c.calculateVoiceValues(0, startSample, numSamples);
    }

    frequencyPollCounter += numSamples;

    if (frequencyPollCounter >= FrequencyPollInterval)
    {
        // Subtracting keeps the remainder, so the average interval stays 4096 samples whatever the
        // block size. The new speed applies from the next block, as this one is already rendered.
        frequencyPollCounter -= FrequencyPollInterval;
        frequencyFactor = chains[FrequencyChain].getValueAt(startSample);
        updateFrequency();
    }

    applyIntensityChain(d, startSample, numSamples);
}

//==============================================================================
void LfoModulator::handleEvent(const RunaEvent& e)
{
    // The chains see the event before startVoice, so their start values can belong to this note.
    for (auto& c : chains)
        c.handleEvent(e);

    if (e.isAllNotesOff())
    {
        numHeldKeys = 0;
    }
    else if (e.isNoteOn())
    {
        // The count still excludes the new key, so 0 means that this is the first key held; with
        // legato on, only that one restarts the LFO.
        if ((!legato.get() || numHeldKeys.get() == 0) && !ignoreNoteOn.get())
        {
            resetPhase();

            for (auto& c : chains)
                c.startVoice(0);

            frequencyFactor = chains[FrequencyChain].getConstantValue();
            updateFrequency();
        }

        numHeldKeys = numHeldKeys.get() + 1;
    }
    else if (e.isNoteOff())
    {
        // The floor at 0 absorbs a note-off whose note-on was not counted, for example after
        // all-notes-off.
        numHeldKeys = juce::jmax(0, numHeldKeys.get() - 1);

        // While legato keys remain, the chains' single voice has to keep running.
        if (legato.get() && numHeldKeys.get() > 0)
            return;

        for (auto& c : chains)
            if (c.getChain()->needsProcessing())
                c.stopVoice(0);
    }
}

void LfoModulator::setBypassed(bool shouldBeBypassed, dispatch::DispatchType n)
{
    // A count left above 0 would make legato treat the next first key as an overlapping one and
    // skip the restart.
    numHeldKeys = 0;
    TimeVariantModulator::setBypassed(shouldBeBypassed, n);
}

void LfoModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    TimeVariantModulator::prepareToPlay(sampleRate, samplesPerBlock);

    if (sampleRate == -1.0)
        return;

    for (auto& c : chains)
        c.prepareToPlay(sampleRate, samplesPerBlock);

    // Fade and increment are both counted in samples, so a new sample rate makes the old values
    // wrong.
    setFadeInTime(fadeInTime);
    updateFrequency();
    smoother.prepareToPlay(sampleRate);
    smoother.setSmoothingTime(smoothingTime);

    {
        const juce::SpinLock::ScopedLockType sl(rulerLock);
        rulerLimit = RulerInterval;
        rulerCounter = 0;
    }

    random.setSeedRandomly();
}

void LfoModulator::tempoChanged(double)
{
    // The argument is not used: updateFrequency asks the controller for the tempo, which must
    // already hold the new value.
    updateFrequency();
}

void LfoModulator::onTransportChange(bool isPlaying, double ppqPosition)
{
    if (isPlaying)
        syncToMasterClock(ppqPosition);
}

void LfoModulator::onResync(double ppqPosition)
{
    syncToMasterClock(ppqPosition);
}

void LfoModulator::linkedDataChanged(DataType, int)
{
    updateTablePointer();

    if (auto* t = getCustomTable())
        t->setXTextConverter(&ModulatorTableTexts::midiValue);
}

void LfoModulator::getWaveformTableValues(int, const float*& values, int& numValues, float& normalise)
{
    numValues = TableSize;
    normalise = 1.0f;

    const int type = waveform;

    if (type == Random)
    {
        values = getTables().randomDisplay;
        setInterpolationMode(0);
        return;
    }

    if (type == Steps)
    {
        auto* pack = getStepPack();
        const int count = pack != nullptr ? juce::jmax(1, pack->getNumSliders()) : 1;

        for (int i = 0; i < TableSize; ++i)
        {
            // Spreads the steps evenly over the points: with 4 steps, point 300 gives 300 / 512 *
            // 4 = 2.34 and so step 2.
            const int s = juce::jlimit(0, count - 1, static_cast<int>(std::floor(i / 512.0 * count)));
            stepDisplay[static_cast<size_t>(i)] = pack != nullptr ? pack->getValue(s) : 0.0f;
        }

        // The caller receives a pointer, so the points live in a member and outlast this call.
        values = stepDisplay.data();
        setInterpolationMode(0);
        return;
    }

    values = currentTable.get() != nullptr ? currentTable.get() : getTables().sine;
    setInterpolationMode(1);
}

//==============================================================================
juce::ValueTree LfoModulator::saveToValueTree() const
{
    auto v = TimeVariantModulator::saveToValueTree();

    // Holds Hz or a division index, depending on TempoSync, so the number means nothing without
    // that property.
    v.setProperty("Frequency", getAttribute(Frequency), nullptr);
    v.setProperty("FadeIn", getAttribute(FadeIn), nullptr);
    v.setProperty("WaveformType", getAttribute(WaveFormType), nullptr);
    v.setProperty("Legato", getAttribute(Legato), nullptr);
    v.setProperty("TempoSync", getAttribute(TempoSync), nullptr);
    v.setProperty("SmoothingTime", getAttribute(SmoothingTime), nullptr);
    v.setProperty("LoopEnabled", getAttribute(LoopEnabled), nullptr);
    v.setProperty("PhaseOffset", getAttribute(PhaseOffset), nullptr);
    v.setProperty("SyncToMasterClock", getAttribute(SyncToMasterClock), nullptr);
    v.setProperty("IgnoreNoteOn", getAttribute(IgnoreNoteOn), nullptr);

    if (auto* t = getCustomTable())
        v.setProperty("CustomWaveform", t->toBase64String(), nullptr);

    if (auto* pack = getStepPack())
        v.setProperty("StepData", pack->toBase64String(), nullptr);

    return v;
}

void LfoModulator::loadFromValueTree(const juce::ValueTree& v)
{
    TimeVariantModulator::loadFromValueTree(v);

    const auto none = dispatch::DispatchType::dontSendNotification;
    const auto read = [&](const char* key, float defaultValue)
    { return static_cast<float>(v.getProperty(key, defaultValue)); };

    // With TempoSync already on, a stored Frequency of 8 becomes division index 8; in the reverse
    // order it could end up as 8 Hz.
    setAttribute(TempoSync, read("TempoSync", 0.0f), none);
    setAttribute(Frequency, read("Frequency", 0.0f), none);
    setAttribute(FadeIn, read("FadeIn", 0.0f), none);
    setAttribute(WaveFormType, read("WaveformType", 0.0f), none);
    setAttribute(Legato, read("Legato", 0.0f), none);
    setAttribute(PhaseOffset, read("PhaseOffset", getDefaultAttribute(PhaseOffset)), none);
    setAttribute(SyncToMasterClock, read("SyncToMasterClock", getDefaultAttribute(SyncToMasterClock)), none);
    setAttribute(IgnoreNoteOn, read("IgnoreNoteOn", getDefaultAttribute(IgnoreNoteOn)), none);
    setAttribute(SmoothingTime, read("SmoothingTime", 0.0f), none);

    // A tree without this property keeps the current loop setting, unlike the reads above, which
    // fall back to a default.
    if (v.hasProperty("LoopEnabled"))
        setAttribute(LoopEnabled, read("LoopEnabled", 1.0f), none);

    if (auto* t = getCustomTable(); t != nullptr && v.hasProperty("CustomWaveform"))
        t->fromBase64String(v.getProperty("CustomWaveform").toString());

    if (auto* pack = getStepPack(); pack != nullptr && v.hasProperty("StepData"))
        pack->fromBase64String(v.getProperty("StepData").toString());
}

} // namespace runa
