#include "modules/sampler/SampleFileMetadata.h"

namespace runa
{

juce::ValueTree createSamplePropertiesFromMetadata(const juce::StringPairArray& metadata)
{
    juce::ValueTree v("Metadata");

    juce::String loVel, hiVel, loKey, hiKey, root, loopMode, loopStart, loopEnd;
    const auto source = metadata.getValue("MetaDataSource", {});

    if (source == "AIFF")
    {
        loVel = metadata.getValue("LowVelocity", {});
        hiVel = metadata.getValue("HighVelocity", {});
        loKey = metadata.getValue("LowNote", {});
        hiKey = metadata.getValue("HighNote", {});
        root = metadata.getValue("MidiUnityNote", {});
        loopMode = metadata.getValue("Loop0Type", {});

        const int startMarker = metadata.getValue("Loop0StartIdentifier", "-1").getIntValue();
        const int endMarker = metadata.getValue("Loop0EndIdentifier", "-1").getIntValue();
        const int numCues = metadata.getValue("NumCuePoints", "0").getIntValue();

        // a file may claim any count: only the cues it holds are looked at
        for (int i = 0; i < juce::jmin(numCues, metadata.size()); ++i)
        {
            const auto index = juce::String(i);
            const int label = metadata.getValue("CueLabel" + index + "Identifier", "-2").getIntValue();

            if (label == startMarker)
                loopStart = metadata.getValue("Cue" + index + "Offset", {});
            else if (label == endMarker)
                loopEnd = metadata.getValue("Cue" + index + "Offset", {});
        }
    }
    else if (source == "WAV")
    {
        loopStart = metadata.getValue("Loop0Start", {});
        loopEnd = metadata.getValue("Loop0End", {});

        if (loopStart.isNotEmpty() && loopEnd.isNotEmpty() && loopStart != "0" && loopEnd != "0")
            loopMode = "1";
    }

    const std::pair<const char*, const juce::String*> slots[] = {
        {"LoVel", &loVel}, {"HiVel", &hiVel},          {"LoKey", &loKey},         {"HiKey", &hiKey},
        {"Root", &root},   {"LoopEnabled", &loopMode}, {"LoopStart", &loopStart}, {"LoopEnd", &loopEnd}};

    for (const auto& [id, text] : slots)
        if (text->isNotEmpty())
            v.setProperty(id, text->getIntValue(), nullptr);

    return v;
}

} // namespace runa
