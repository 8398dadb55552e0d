/*
 * Shapes each voice's audio through a selectable waveshaper, with a drive ramp, oversampler and DC
 * filter per voice. The constructor fills an array of shapers indexed by mode; attribute changes
 * only store values, which applyEffect picks up on its next call. There a voice is driven, shaped,
 * scaled back and, where needed, high-passed in place. prepareToPlay must run first, because it
 * sets the ramp length and readies the oversamplers and filters. For the display,
 * getWaveformTableValues runs the current shaper over a test ramp.
 */
#include "modules/effects/PolyshapeFX.h"

#include "core/util/StoredNumber.h"
#include "modules/effects/EffectGains.h"

#include <cmath>

namespace runa
{

namespace
{

// Interpolates linearly between neighbouring entries of a 512-value table. Position 10.25 gives
// t[10] plus a quarter of the step to t[11]; at 511 both indices are 511, so nothing past the end
// is read.
float readTable(const float* t, float p) noexcept
{
    const int i0 = juce::jlimit(0, 511, static_cast<int>(p));
    const int i1 = juce::jmin(i0 + 1, 511);
    const float alpha = p - static_cast<float>(i0);
    return t[i0] + alpha * (t[i1] - t[i0]);
}

} // namespace

float PolyshapeFX::PolytableShaper::getSingleValue(float x)
{
    const float* t = parent.getTableData(index);

    if (t == nullptr)
        return x;

    // The magnitude picks the position and the sign is put back afterwards, so 0.5 and -0.5 both
    // read entry 256. From 511/512 upwards the last entry holds.
    const float p = juce::jmin(std::abs(x) * 512.0f, 511.0f);
    return ShapeFX::ShapeFunctions::sign(x) * readTable(t, p);
}

float PolyshapeFX::PolytableAsymetricalShaper::getSingleValue(float x)
{
    const float* t = parent.getTableData(index);

    if (t == nullptr)
        return x;

    // a NaN input reads the first entry
    const float p = (x + 1.0f) * 256.0f;
    // Entries 0..1 map to -1..1. Input 0 reads entry 256, and an entry of 0.5 there gives 0; input
    // 1 would land on 512 and is held at 511.
    return 2.0f * readTable(t, p >= 0.0f ? juce::jmin(p, 511.0f) : 0.0f) - 1.0f;
}

//==============================================================================
PolyshapeFX::PolyshapeFX(MainController* mc, const juce::String& id, int numVoices)
    : VoiceEffectProcessor(mc, id, juce::jlimit(1, MaxVoices, numVoices)),
      ProcessorWithStaticExternalData(mc, 2, 0, 0, 1), numProcessedVoices(juce::jlimit(1, MaxVoices, numVoices)),
      voices(static_cast<size_t>(MaxVoices)), dcFilters(static_cast<size_t>(numProcessedVoices))
{
    polyUpdater = std::make_unique<PolyUpdater>(*this);

    using BC = ModulatorChain::BufferedChain;
    addChainSetup({this, "Drive Modulation", BC::Normal, Modulation::GainMode});
    editorStateIdentifiers.add("DriveModulationShown");
    finishChainSetup();
    modChains[DriveModulation].setCheckForConstantValues(true);

    attachToDataObject(getDisplayBufferUnchecked(0), true);

    // Two channels and two doubling stages, so four times the rate. Voices past the processed
    // count keep a null oversampler, which is why later code tests the pointer.
    for (int v = 0; v < numProcessedVoices; ++v)
        voices[static_cast<size_t>(v)].oversampler = std::make_unique<juce::dsp::Oversampling<float>>(
            2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);

    using F = ShapeFX::ShapeFunctions;
    using FuncShaper = ShapeFX::FuncShaper;

    // Every slot gets a linear placeholder first, so getShaper has an object for each index from 0
    // to 33. Mode 3, for example, has no shape of its own and runs linear.
    for (int i = 0; i < numModes; ++i)
    {
        shapers[static_cast<size_t>(i)] = std::make_unique<FuncShaper>(&F::Linear);
        shapeNames.add("unused");
    }

    const auto setShape = [this](int index, const char* name, ShapeFX::ShaperBase* s)
    {
        shapers[static_cast<size_t>(index)].reset(s);
        shapeNames.set(index, name);
    };

    setShape(LinearMode, "Linear", new FuncShaper(&F::Linear));
    setShape(AtanMode, "Atan", new FuncShaper(&F::Atan));
    setShape(SinMode, "Sin", new FuncShaper(&F::Sin));
    setShape(AsinhMode, "Asinh", new FuncShaper(&F::Asinh));
    setShape(TanCosMode, "TanCos", new FuncShaper(&F::TanCos));
    setShape(10, "Chebichev1", new FuncShaper(&F::Chebichev1));
    setShape(11, "Chebichev2", new FuncShaper(&F::Chebichev2));
    setShape(12, "Chebichev3", new FuncShaper(&F::Chebichev3));
    setShape(CurveMode, "Curve", new PolytableShaper(*this, 0));
    setShape(AsymmetricalCurveMode, "Asymetrical Curve", new PolytableAsymetricalShaper(*this, 1));

    for (int t = 0; t < 2; ++t)
        getTableUnchecked(t)->addListener(&tableUpdater);

    for (const char* p : {"Drive", "Mode", "Oversampling", "Bias"})
        parameterNames.add(juce::Identifier(p));

    updateParameterSlots();
}

PolyshapeFX::~PolyshapeFX()
{
    // The listener is a member of this object, so it must leave the tables before it is destroyed.
    for (int t = 0; t < 2; ++t)
        getTableUnchecked(t)->removeListener(&tableUpdater);

    attachToDataObject(getDisplayBufferUnchecked(0), false);
    polyUpdater = nullptr;
}

const float* PolyshapeFX::getTableData(int index) const
{
    auto* t = getTableUnchecked(index);
    return t != nullptr ? t->readData() : nullptr;
}

ShapeFX::ShaperBase* PolyshapeFX::getShaper(int index) const
{
    return juce::isPositiveAndBelow(index, static_cast<int>(numModes)) ? shapers[static_cast<size_t>(index)].get()
                                                                       : nullptr;
}

int PolyshapeFX::getOversamplingLatency() const
{
    auto& os = voices.front().oversampler;
    return os != nullptr ? juce::roundToInt(os->getLatencyInSamples()) : 0;
}

//==============================================================================
float PolyshapeFX::getAttribute(int index) const
{
    switch (index)
    {
    case Drive:
        return EffectGains::gainToDecibels(driveFactor);
    case Mode:
        return static_cast<float>(mode.get());
    case Oversampling:
        return oversampling ? 1.0f : 0.0f;
    case Bias:
        return bias;
    default:
        return 0.0f;
    }
}

float PolyshapeFX::getDefaultAttribute(int index) const
{
    return index == Mode ? 1.0f : 0.0f;
}

void PolyshapeFX::applyAttribute(int index, float value, dispatch::DispatchType)
{
    switch (index)
    {
    case Drive:
        driveFactor = EffectGains::decibelsToGain(value);
        break;
    case Mode:
        // a mode without an entry in the table keeps the previous one
        if (value >= 0.0f && value < static_cast<float>(numModes))
            mode = StoredNumber::toInt(value);
        break;
    case Oversampling:
        oversampling = value > 0.5f;
        break;
    case Bias:
        // An infinite or NaN bias would reach every sample of the voice, so it becomes 0.
        bias = std::isfinite(value) ? value : 0.0f;
        break;
    default:
        break;
    }
}

void PolyshapeFX::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    VoiceEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    for (auto& v : voices)
    {
        // The ramp holds the drive minus 1, so 0 means unity gain and modulation scales only the
        // part above it. At 48 kHz the glide takes 2400 samples.
        v.drive.reset(sampleRate, 0.05);
        v.drive.setCurrentAndTargetValue(driveFactor - 1.0f);

        // the voice pieces are at most one sub-block long
        if (v.oversampler != nullptr)
        {
            v.oversampler->initProcessing(static_cast<size_t>(SubBlockSize));
            v.oversampler->reset();
        }
    }

    for (auto& f : dcFilters)
    {
        f.setFrequency(20.0);
        f.setSampleRate(sampleRate);
        f.setType(FilterInstance::HighPass);
        f.setNumChannels(2);
        f.reset();
    }
}

void PolyshapeFX::startVoice(int voiceIndex, const RunaEvent& e)
{
    VoiceEffectProcessor::startVoice(voiceIndex, e);

    if (juce::isPositiveAndBelow(voiceIndex, numProcessedVoices))
        voices[static_cast<size_t>(voiceIndex)].drive.setCurrentAndTargetValue(driveFactor - 1.0f);
}

void PolyshapeFX::applyEffect(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    // Pieces longer than SubBlockSize would overrun g and the oversampler's prepared size; these
    // and the other rejected cases leave the audio as it is.
    if (!juce::isPositiveAndBelow(voiceIndex, numProcessedVoices) || buffer.getNumChannels() < 2 || numSamples <= 0 ||
        numSamples > SubBlockSize)
        return;

    auto& voice = voices[static_cast<size_t>(voiceIndex)];
    const float target = driveFactor - 1.0f;

    // applyAttribute only stores the factor, so each voice notices a change here and starts its
    // own glide from its current value.
    if (voice.drive.getTargetValue() != target)
        voice.drive.setTargetValue(target);

    // 1. and 2. the per-sample drive
    float g[SubBlockSize];
    const auto& slot = modChains[DriveModulation];
    const float* m = slot.getVoiceValues(startSample);
    const float constant = slot.getConstantValue();

    // Worked out once for both channels, because each getNextValue call advances the ramp. A
    // settled drive factor of 3 with modulation 0.5 gives 1 + 0.5 * 2 = 2.
    for (int i = 0; i < numSamples; ++i)
        g[i] = 1.0f + (m != nullptr ? m[i] : constant) * voice.drive.getNextValue();

    // 3. the pre-gain
    const int currentMode = mode;
    // Bias and mode are each read once, so a change from another thread cannot mix two values of
    // either within one piece.
    const float b = bias;
    float* channels[2] = {buffer.getWritePointer(0, startSample), buffer.getWritePointer(1, startSample)};

    for (auto* d : channels)
    {
        // These two modes add the bias after the gain, the others before it and with a gain one
        // higher. With g = 1, bias 0.1 and sample 0.5 that gives 0.6 here and 1.2 there.
        if (currentMode == SinMode || currentMode == TanCosMode)
        {
            for (int i = 0; i < numSamples; ++i)
                d[i] = d[i] * g[i] + b;
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
                d[i] = (d[i] + b) * (g[i] + 1.0f);
        }
    }

    // 4. shaping
    auto* shaper = getShaper(currentMode);

    if (oversampling && voice.oversampler != nullptr)
    {
        juce::dsp::AudioBlock<float> block(buffer);
        auto sub = block.getSubBlock(static_cast<size_t>(startSample), static_cast<size_t>(numSamples))
                       .getSubsetChannelBlock(0, 2);
        // The raised block has four times the samples, 256 for 64, and lives in the oversampler;
        // processSamplesDown writes the result back over the same part of the buffer.
        auto up = voice.oversampler->processSamplesUp(sub);
        shaper->processBlock(up.getChannelPointer(0), up.getChannelPointer(1), static_cast<int>(up.getNumSamples()));
        voice.oversampler->processSamplesDown(sub);
    }
    else
        shaper->processBlock(channels[0], channels[1], numSamples);

    // 5. the output scaling
    for (auto* d : channels)
        for (int i = 0; i < numSamples; ++i)
            d[i] /= 1.0f + 0.03162f * g[i];

    // 6. the DC filter
    if (b != 0.0f || currentMode == AsymmetricalCurveMode)
        dcFilters[static_cast<size_t>(voiceIndex)].renderBlock(buffer, startSample, numSamples);
}

//==============================================================================
void PolyshapeFX::getWaveformTableValues(int, const float*& values, int& numValues, float& normalise)
{
    float c = 1.0f;

    if (auto* chain = getModulationChain(DriveModulation))
        c = chain->getOutputValue();

    // The same formula as the voice gain, but with the unsmoothed drive factor and the chain's
    // output value; the bias and the output scaling do not enter the display.
    displayGain = 1.0f + c * (driveFactor - 1.0f);

    for (int i = 0; i < DisplaySize; ++i)
        displayCurve[static_cast<size_t>(i)] = (static_cast<float>(i) / DisplaySize * 2.0f - 1.0f) * displayGain;

    // processBlock takes two channels, so the copy serves as the second one and its result is not
    // used.
    displayScratch = displayCurve;
    const int m = mode;
    getShaper(m)->processBlock(displayCurve.data(), displayScratch.data(), DisplaySize);

    values = displayCurve.data();
    numValues = DisplaySize;
    normalise = 1.0f;

    // A gain of 2 in atan mode gives 1 / 1.107 = 0.903. Gain 0 is left out, as it would divide by
    // zero.
    if (m == AtanMode && displayGain != 0.0f)
        normalise = 1.0f / std::atan(displayGain);
    else if (m == AsinhMode && displayGain != 0.0f)
        normalise = 1.0f / std::asinh(displayGain);
}

juce::ValueTree PolyshapeFX::saveToValueTree() const
{
    auto v = VoiceEffectProcessor::saveToValueTree();
    v.setProperty("Curve", getTableUnchecked(0)->exportData(), nullptr);
    v.setProperty("AsymetricalCurve", getTableUnchecked(1)->exportData(), nullptr);
    writeAttributes(v, numParameters);
    return v;
}

void PolyshapeFX::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceEffectProcessor::loadFromValueTree(v);
    // The property names must match those in saveToValueTree exactly, spelling included, or stored
    // curves are not found.
    getTableUnchecked(0)->restoreData(v.getProperty("Curve").toString());
    getTableUnchecked(1)->restoreData(v.getProperty("AsymetricalCurve").toString());
    readAttributes(v, numParameters);
}

} // namespace runa
