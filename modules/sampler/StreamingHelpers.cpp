#include "modules/sampler/StreamingHelpers.h"

namespace runa
{

StreamingHelpers::MappingData StreamingHelpers::MappingData::fromValueTree(const juce::ValueTree& sample)
{
    const auto read = [&sample](const char* id)
    { return static_cast<int8_t>(juce::jlimit(-1, 127, static_cast<int>(sample.getProperty(id, -1)))); };

    MappingData d;
    d.lowKey = read("LoKey");
    d.highKey = read("HiKey");
    d.lowVelocity = read("LoVel");
    d.highVelocity = read("HiVel");
    d.rootNote = read("Root");
    return d;
}

StreamingHelpers::ReleaseStartOptions::Ptr StreamingHelpers::ReleaseStartOptions::fromJSON(const juce::var& obj)
{
    Ptr o = new ReleaseStartOptions();

    if (auto* d = obj.getDynamicObject())
    {
        const auto& p = d->getProperties();

        if (p.contains("ReleaseFadeTime"))
            o->releaseFadeTime = static_cast<int>(p["ReleaseFadeTime"]);
        if (p.contains("FadeGamma"))
            o->fadeGamma = static_cast<float>(p["FadeGamma"]);
        if (p.contains("UseAscendingZeroCrossing"))
            o->useAscendingZeroCrossing = static_cast<bool>(p["UseAscendingZeroCrossing"]);
        if (p.contains("PeakSmoothing"))
            o->peakSmoothing = static_cast<float>(p["PeakSmoothing"]);
        if (p.contains("GainMatchingMode"))
        {
            const int index = getGainMatchingModeNames().indexOf(p["GainMatchingMode"].toString());

            if (index >= 0)
                o->gainMatchingMode = static_cast<GainMatchingMode>(index);
        }
    }

    return o;
}

juce::var StreamingHelpers::ReleaseStartOptions::toJSON() const
{
    auto* d = new juce::DynamicObject();
    d->setProperty("ReleaseFadeTime", releaseFadeTime);
    d->setProperty("FadeGamma", juce::jlimit(0.125f, 4.0f, fadeGamma));
    d->setProperty("UseAscendingZeroCrossing", useAscendingZeroCrossing);
    d->setProperty("GainMatchingMode", getGainMatchingModeNames()[static_cast<int>(gainMatchingMode)]);
    d->setProperty("PeakSmoothing", peakSmoothing);
    return juce::var(d);
}

bool StreamingHelpers::ReleaseStartOptions::operator==(const ReleaseStartOptions& other) const noexcept
{
    return releaseFadeTime == other.releaseFadeTime && fadeGamma == other.fadeGamma &&
           useAscendingZeroCrossing == other.useAscendingZeroCrossing && gainMatchingMode == other.gainMatchingMode &&
           peakSmoothing == other.peakSmoothing;
}

} // namespace runa
