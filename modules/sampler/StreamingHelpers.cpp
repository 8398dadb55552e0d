#include "modules/sampler/StreamingHelpers.h"
#include "core/util/StoredNumber.h"

namespace runa
{

StreamingHelpers::MappingData StreamingHelpers::MappingData::fromValueTree(const juce::ValueTree& sample)
{
    const auto read = [&sample](const char* id)
    { return static_cast<int8_t>(juce::jlimit(-1, 127, toWholeNumber(sample.getProperty(id, -1), -1))); };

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
    const auto* d = obj.getDynamicObject();

    // what scripts omit takes these defaults (a missing zero-crossing flag switches it on)
    const auto read = [d](const char* key, const juce::var& defaultValue)
    { return d != nullptr && d->hasProperty(key) ? d->getProperty(key) : defaultValue; };

    o->releaseFadeTime = juce::jlimit(0, 44100, StoredNumber::toInt(read("ReleaseFadeTime", 4096)));
    o->fadeGamma = juce::jlimit(0.0f, 2.0f, static_cast<float>(read("FadeGamma", 1.0f)));
    o->useAscendingZeroCrossing = static_cast<bool>(read("UseAscendingZeroCrossing", true));
    o->peakSmoothing = static_cast<float>(read("PeakSmoothing", 0.96f));

    // "undefined" is the fourth entry scripts may name; any other text keeps "None"
    auto names = getGainMatchingModeNames();
    names.add("undefined");
    o->gainMatchingMode =
        static_cast<GainMatchingMode>(juce::jmax(0, names.indexOf(read("GainMatchingMode", "None").toString())));

    return o;
}

juce::var StreamingHelpers::ReleaseStartOptions::toJSON() const
{
    auto* d = new juce::DynamicObject();
    d->setProperty("ReleaseFadeTime", releaseFadeTime);
    d->setProperty("FadeGamma", juce::jlimit(0.125f, 4.0f, fadeGamma));
    d->setProperty("UseAscendingZeroCrossing", useAscendingZeroCrossing);
    auto names = getGainMatchingModeNames();
    names.add("undefined");
    d->setProperty("GainMatchingMode", names[static_cast<int>(gainMatchingMode)]);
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
