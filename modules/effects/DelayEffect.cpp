#include "modules/effects/DelayEffect.h"

#include "core/util/StoredNumber.h"
#include "core/util/TempoSyncer.h"
#include "frontend/MainController.h"

namespace runa
{

namespace delay_effect_detail
{
// restoring sync first puts the times into the right store
constexpr int restoreOrder[] = {
    DelayEffect::TempoSync,     DelayEffect::DelayTimeLeft, DelayEffect::DelayTimeRight, DelayEffect::FeedbackLeft,
    DelayEffect::FeedbackRight, DelayEffect::LowPassFreq,   DelayEffect::HiPassFreq,     DelayEffect::Mix};

constexpr int MaxTempoIndex = TempoSyncer::NumTempos - 1;
} // namespace delay_effect_detail

DelayEffect::DelayEffect(MainController* mc, const juce::String& id)
    : MasterEffectProcessor(mc, id), lines{std::make_unique<Line>(), std::make_unique<Line>()}
{
    for (const char* p : {"DelayTimeLeft", "DelayTimeRight", "FeedbackLeft", "FeedbackRight", "LowPassFreq",
                          "HiPassFreq", "Mix", "TempoSync"})
        parameterNames.add(juce::Identifier(p));

    finishChainSetup();

    TempoSyncer::initTempoData();
    channels[0].milliSeconds = 300.0f;
    channels[0].tempoIndex = 6;
    channels[1].milliSeconds = 250.0f;
    channels[1].tempoIndex = TempoSyncer::QuarterIndex;

    if (mc != nullptr)
        mc->addTempoListener(this);

    updateDelayTimes();
}

DelayEffect::~DelayEffect()
{
    if (auto* mc = getMainController())
        mc->removeTempoListener(this);
}

double DelayEffect::getTempo() const
{
    const double bpm = getMainController() != nullptr ? getMainController()->getBpm() : 120.0;
    return bpm > 0.0 ? bpm : 120.0;
}

float DelayEffect::getAttribute(int index) const
{
    switch (index)
    {
    case DelayTimeLeft:
    case DelayTimeRight:
    {
        const auto& c = channels[index];
        return tempoSync ? static_cast<float>(c.tempoIndex.get()) : c.milliSeconds.get();
    }
    case FeedbackLeft:
        return channels[0].feedback;
    case FeedbackRight:
        return channels[1].feedback;
    case LowPassFreq:
        return lowPass;
    case HiPassFreq:
        return hiPass;
    case Mix:
        return mix;
    case TempoSync:
        return tempoSync ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float DelayEffect::getDefaultAttribute(int index) const
{
    if (index >= DelayTimeLeft && index <= HiPassFreq)
        return getAttribute(index);

    return index == Mix ? 0.5f : (index == TempoSync ? 1.0f : 0.0f);
}

void DelayEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    switch (index)
    {
    case DelayTimeLeft:
    case DelayTimeRight:
        if (tempoSync)
            channels[index].tempoIndex = StoredNumber::toInt(value);
        else
            channels[index].milliSeconds = value;

        updateDelayTimes();
        break;
    case FeedbackLeft:
        channels[0].feedback = value;
        break;
    case FeedbackRight:
        channels[1].feedback = value;
        break;
    case LowPassFreq:
        lowPass = value;
        break;
    case HiPassFreq:
        hiPass = value;
        break;
    case Mix:
        mix = value;
        break;
    case TempoSync:
        tempoSync = value == 1.0f;
        updateDelayTimes();
        break;
    default:
        break;
    }
}

void DelayEffect::updateDelayTimes()
{
    using namespace delay_effect_detail;
    const double bpm = getTempo();

    for (int c = 0; c < 2; ++c)
    {
        auto& ch = channels[c];
        float ms = ch.milliSeconds;

        if (tempoSync)
        {
            // an index above the table is a time saved without sync
            if (ch.tempoIndex > MaxTempoIndex)
                ch.tempoIndex = TempoSyncer::getNearestTempoIndex(bpm, ch.tempoIndex);

            ms = TempoSyncer::getTempoInMilliSeconds(bpm, ch.tempoIndex);
        }

        lines[c]->setDelayTimeSeconds(ms * 0.001f);
    }
}

void DelayEffect::tempoChanged(double newTempo)
{
    if (!tempoSync)
        return;

    for (auto& c : channels)
        c.milliSeconds = TempoSyncer::getTempoInMilliSeconds(newTempo, c.tempoIndex);

    updateDelayTimes();
}

void DelayEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    if (sampleRate > 0.0)
        for (auto& l : lines)
            l->setSampleRate(sampleRate);

    updateDelayTimes();
}

void DelayEffect::onVoicesKilled()
{
    for (auto& l : lines)
        l->clear();
}

void DelayEffect::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    if (firstBlock)
    {
        firstBlock = false;
        return;
    }

    const float m = mix;
    const float wet = juce::jlimit(0.0f, 1.0f, 2.0f * m);
    const float dry = juce::jlimit(0.0f, 1.0f, 2.0f - 2.0f * m);

    for (int c = 0; c < juce::jmin(2, buffer.getNumChannels()); ++c)
        lines[c]->processFeedbackBlock(buffer.getWritePointer(c, startSample), numSamples, channels[c].feedback, wet,
                                       dry);
}

juce::ValueTree DelayEffect::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    writeAttributes(v, numParameters);
    return v;
}

void DelayEffect::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);

    for (int i : delay_effect_detail::restoreOrder)
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)),
                     dispatch::DispatchType::dontSendNotification);
}

} // namespace runa
