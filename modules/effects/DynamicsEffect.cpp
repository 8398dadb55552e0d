#include "modules/effects/DynamicsEffect.h"

#include <cmath>

namespace runa
{

namespace dynamics_effect_detail
{
float decibelsToGain(double dB) noexcept
{
    return dB > -100.0 ? static_cast<float>(std::pow(10.0, dB / 20.0)) : 0.0f;
}

/** The display value rises at once to the gain factor and falls by 0.9999
    per sample. */
void updateDisplay(RelaxedAtomic<float>& display, double gainFactor) noexcept
{
    const auto g = static_cast<float>(gainFactor);
    const float stored = display;
    display = stored < g ? g : stored * 0.9999f;
}

// the stored attributes in the order of the state
constexpr int storedAttributes[] = {
    DynamicsEffect::GateEnabled,     DynamicsEffect::GateThreshold,     DynamicsEffect::GateAttack,
    DynamicsEffect::GateRelease,     DynamicsEffect::CompressorEnabled, DynamicsEffect::CompressorThreshold,
    DynamicsEffect::CompressorRatio, DynamicsEffect::CompressorAttack,  DynamicsEffect::CompressorRelease,
    DynamicsEffect::LimiterEnabled,  DynamicsEffect::LimiterThreshold,  DynamicsEffect::LimiterAttack,
    DynamicsEffect::LimiterRelease,  DynamicsEffect::CompressorMakeup,  DynamicsEffect::LimiterMakeup};
} // namespace dynamics_effect_detail

DynamicsEffect::DynamicsEffect(MainController* mc, const juce::String& id) : MasterEffectProcessor(mc, id)
{
    for (const char* p : {"GateEnabled", "GateThreshold", "GateAttack", "GateRelease", "GateReduction",
                          "CompressorEnabled", "CompressorThreshold", "CompressorRatio", "CompressorAttack",
                          "CompressorRelease", "CompressorReduction", "CompressorMakeup", "LimiterEnabled",
                          "LimiterThreshold", "LimiterAttack", "LimiterRelease", "LimiterReduction", "LimiterMakeup"})
        parameterNames.add(juce::Identifier(p));

    finishChainSetup();

    // the processors' own defaults
    gate.setThresh(0.0);
    gate.setAttack(1.0);
    gate.setRelease(100.0);
    compressor.setThresh(0.0);
    compressor.setRatio(1.0);
    compressor.setAttack(10.0);
    compressor.setRelease(100.0);
    limiter.setThresh(0.0);
    limiter.setAttack(1.0);
    limiter.setRelease(10.0);

    for (auto* p : std::initializer_list<DynamicsProcessorBase*>{&gate, &compressor, &limiter})
        p->setSampleRate(44100.0);
}

DynamicsEffect::~DynamicsEffect() = default;

float DynamicsEffect::getAttribute(int index) const
{
    const auto f = [](double v) { return static_cast<float>(v); };

    switch (index)
    {
    case GateEnabled:
        return gateEnabled ? 1.0f : 0.0f;
    case GateThreshold:
        return f(gate.getThresh());
    case GateAttack:
        return f(gate.getAttack());
    case GateRelease:
        return f(gate.getRelease());
    case GateReduction:
        return gateReduction;
    case CompressorEnabled:
        return compressorEnabled ? 1.0f : 0.0f;
    case CompressorThreshold:
        return f(compressor.getThresh());
    case CompressorRatio:
        return f(1.0 / compressor.getRatio());
    case CompressorAttack:
        return f(compressor.getAttack());
    case CompressorRelease:
        return f(compressor.getRelease());
    case CompressorReduction:
        return compressorReduction;
    case CompressorMakeup:
        return compressorMakeup ? 1.0f : 0.0f;
    case LimiterEnabled:
        return limiterEnabled ? 1.0f : 0.0f;
    case LimiterThreshold:
        return f(limiter.getThresh());
    case LimiterAttack:
        return f(limiter.getAttack());
    case LimiterRelease:
        return f(limiter.getRelease());
    case LimiterReduction:
        return limiterReduction;
    case LimiterMakeup:
        return limiterMakeup ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float DynamicsEffect::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case GateThreshold:
        return -100.0f;
    case GateAttack:
    case CompressorAttack:
    case LimiterAttack:
        return 10.0f;
    case GateRelease:
    case CompressorRelease:
    case LimiterRelease:
        return 40.0f;
    case CompressorRatio:
        return 1.0f;
    default:
        return 0.0f;
    }
}

void DynamicsEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    const bool on = value > 0.5f;

    switch (index)
    {
    case GateEnabled:
        gateEnabled = on;
        break;
    case GateThreshold:
        gate.setThresh(value);
        break;
    case GateAttack:
        gate.setAttack(value);
        break;
    case GateRelease:
        gate.setRelease(value);
        break;
    case CompressorEnabled:
        compressorEnabled = on;
        break;
    case CompressorThreshold:
        compressor.setThresh(value);
        updateMakeup();
        break;
    case CompressorRatio:
        // a ratio below 1 (a missing key reads 0) is no compression
        compressor.setRatio(1.0 / juce::jmax(1.0, static_cast<double>(value)));
        updateMakeup();
        break;
    case CompressorAttack:
        compressor.setAttack(value);
        break;
    case CompressorRelease:
        compressor.setRelease(value);
        break;
    case CompressorMakeup:
        compressorMakeup = on;
        updateMakeup();
        break;
    case LimiterEnabled:
        if (on != limiterEnabled.exchange(on))
            limiterChanged = true;
        break;
    case LimiterThreshold:
        limiter.setThresh(value);
        updateMakeup();
        break;
    case LimiterAttack:
        limiter.setAttack(value);
        break;
    case LimiterRelease:
        limiter.setRelease(value);
        break;
    case LimiterMakeup:
        limiterMakeup = on;
        updateMakeup();
        break;
    default:
        break;
    }
}

void DynamicsEffect::updateMakeup()
{
    using namespace dynamics_effect_detail;
    const double r = compressor.getRatio();
    compressorMakeupGain = compressorMakeup ? decibelsToGain(-(1.0 - r) * compressor.getThresh()) : 1.0f;
    limiterMakeupGain = limiterMakeup ? decibelsToGain(-limiter.getThresh()) : 1.0f;
}

void DynamicsEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    if (sampleRate <= 0.0)
        return;

    gate.prepare(sampleRate);
    compressor.prepare(sampleRate);
    limiter.prepare(sampleRate);
}

void DynamicsEffect::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    using namespace dynamics_effect_detail;

    if (buffer.getNumChannels() == 0 || numSamples <= 0)
        return;

    float* l = buffer.getWritePointer(0, startSample);
    float* r = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1, startSample) : nullptr;

    // runs one stage over the pair (a single channel is its own partner)
    const auto runStage = [&](auto& stage, RelaxedAtomic<float>& display, auto&& mix)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double inL = l[i], inR = r != nullptr ? r[i] : l[i];
            double left = inL, right = inR;
            stage.process(left, right);
            updateDisplay(display, stage.getGainFactor());
            mix(i, inL, inR, left, right);
            l[i] = static_cast<float>(left);

            if (r != nullptr)
                r[i] = static_cast<float>(right);
        }
    };

    const auto keep = [](int, double, double, double&, double&) {};

    const auto makeup = [&](float g)
    {
        if (g == 1.0f)
            return;

        juce::FloatVectorOperations::multiply(l, g, numSamples);

        if (r != nullptr)
            juce::FloatVectorOperations::multiply(r, g, numSamples);
    };

    if (gateEnabled)
        runStage(gate, gateReduction, keep);

    if (compressorEnabled)
    {
        runStage(compressor, compressorReduction, keep);

        if (compressorMakeup)
            makeup(compressorMakeupGain);
    }

    const bool changed = limiterChanged.exchange(false);

    if (!limiterEnabled && !changed)
        return;

    if (!changed)
    {
        runStage(limiter, limiterReduction, keep);

        if (limiterMakeup)
            makeup(limiterMakeupGain);

        return;
    }

    // one block from the unlimited to the limited signal, or back
    const double e = limiterEnabled ? 1.0 : 0.0;
    const float g = limiterMakeup ? limiterMakeupGain.get() : 1.0f;
    const double step = 1.0 / numSamples;

    runStage(limiter, limiterReduction,
             [&](int i, double inL, double inR, double& left, double& right)
             {
                 const double wet = (1.0 - e) + (2.0 * e - 1.0) * (i * step);
                 left = left * g * wet + inL * (1.0 - wet);
                 right = right * g * wet + inR * (1.0 - wet);
             });
}

juce::ValueTree DynamicsEffect::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();

    for (int i : dynamics_effect_detail::storedAttributes)
        v.setProperty(getParameterId(i), getAttribute(i), nullptr);

    return v;
}

void DynamicsEffect::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);

    for (int i : dynamics_effect_detail::storedAttributes)
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)),
                     dispatch::DispatchType::dontSendNotification);
}

} // namespace runa
