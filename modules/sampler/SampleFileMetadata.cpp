#include "modules/sampler/SampleFileMetadata.h"
#include "core/util/StoredNumber.h"

#include <unordered_map>

namespace runa
{

namespace sample_file_metadata_cpp
{
/** The list's values by key, read once by index: the list finds a key by a
    search along all of them, and a file holds four per marker (up to 65,535
    markers in an AIFF). Keys compare as the list compares them, ignoring
    case; the first of equal keys is the one the list finds. */
class MetadataValues
{
public:
    explicit MetadataValues(const juce::StringPairArray& metadata)
    {
        const auto& keys = metadata.getAllKeys();
        const auto& values = metadata.getAllValues();
        byKey.reserve(static_cast<size_t>(keys.size()));

        for (int i = 0; i < keys.size(); ++i)
            byKey.emplace(keys[i].toUpperCase(), values[i]);
    }

    juce::String get(const juce::String& key, const juce::String& fallback = {}) const
    {
        const auto it = byKey.find(key.toUpperCase());
        return it != byKey.end() ? it->second : fallback;
    }

    int size() const noexcept { return static_cast<int>(byKey.size()); }

private:
    std::unordered_map<juce::String, juce::String> byKey;
};
} // namespace sample_file_metadata_cpp

juce::ValueTree createSamplePropertiesFromMetadata(const juce::StringPairArray& list)
{
    juce::ValueTree v("Metadata");

    const sample_file_metadata_cpp::MetadataValues metadata(list);
    juce::String loVel, hiVel, loKey, hiKey, root, loopMode, loopStart, loopEnd;
    const auto source = metadata.get("MetaDataSource");

    if (source == "AIFF")
    {
        loVel = metadata.get("LowVelocity");
        hiVel = metadata.get("HighVelocity");
        loKey = metadata.get("LowNote");
        hiKey = metadata.get("HighNote");
        root = metadata.get("MidiUnityNote");
        loopMode = metadata.get("Loop0Type");

        const int startMarker = StoredNumber::toInt(metadata.get("Loop0StartIdentifier", "-1"));
        const int endMarker = StoredNumber::toInt(metadata.get("Loop0EndIdentifier", "-1"));
        const int numCues = StoredNumber::toInt(metadata.get("NumCuePoints", "0"));

        // a file may claim any count: only the cues it holds are looked at
        for (int i = 0; i < juce::jmin(numCues, metadata.size()); ++i)
        {
            const auto index = juce::String(i);
            const int label = StoredNumber::toInt(metadata.get("CueLabel" + index + "Identifier", "-2"));

            if (label == startMarker)
                loopStart = metadata.get("Cue" + index + "Offset");
            else if (label == endMarker)
                loopEnd = metadata.get("Cue" + index + "Offset");
        }
    }
    else if (source == "WAV")
    {
        loopStart = metadata.get("Loop0Start");
        loopEnd = metadata.get("Loop0End");

        if (loopStart.isNotEmpty() && loopEnd.isNotEmpty() && loopStart != "0" && loopEnd != "0")
            loopMode = "1";
    }

    const std::pair<const char*, const juce::String*> slots[] = {
        {"LoVel", &loVel}, {"HiVel", &hiVel},          {"LoKey", &loKey},         {"HiKey", &hiKey},
        {"Root", &root},   {"LoopEnabled", &loopMode}, {"LoopStart", &loopStart}, {"LoopEnd", &loopEnd}};

    for (const auto& [id, text] : slots)
        if (text->isNotEmpty())
            v.setProperty(id, StoredNumber::toInt(*text), nullptr);

    return v;
}

} // namespace runa
