/*
 * Saves and restores the single audio-file slot of a module as five tree properties: a reference
 * text and the bounds of the used and loop ranges. Saving reads all five from the buffer.
 * Restoring loads the reference first and then sets the two ranges, so the stored bounds are
 * applied to the newly loaded buffer.
 */
#include "modules/data/AudioSampleProcessor.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/StoredNumber.h"

#include <limits>

namespace runa
{

namespace audio_sample_processor_ids
{
// These names are the stored format: after a rename, existing trees would no longer match and the
// restore would use its fallback values.
const juce::Identifier fileName("FileName");
const juce::Identifier min("min");
const juce::Identifier max("max");
const juce::Identifier loopStart("loopStart");
const juce::Identifier loopEnd("loopEnd");
} // namespace audio_sample_processor_ids

AudioSampleProcessor::AudioSampleProcessor(MainController* mc)
    : ProcessorWithSingleStaticExternalData(mc, DataType::AudioFile, 1)
{
}

AudioSampleProcessor::~AudioSampleProcessor() = default;

const MultiChannelAudioBuffer& AudioSampleProcessor::getBuffer() const
{
    // The unchecked cast relies on the constructor having asked for exactly one slot of type
    // AudioFile.
    return *static_cast<const MultiChannelAudioBuffer*>(objects.getFirst().get());
}

int AudioSampleProcessor::clampToRange(const juce::String& text) const
{
    // The end itself is a possible result: in a range of 100 to 500, a parsed 700 gives 500, not
    // 499.
    return getBuffer().getCurrentRange().clipValue(StoredNumber::toInt(text));
}

void AudioSampleProcessor::saveAudioSampleState(juce::ValueTree& v) const
{
    namespace ids = audio_sample_processor_ids;

    const auto& b = getBuffer();
    const auto range = b.getCurrentRange();
    const auto loop = b.getLoopRange(false);

    v.setProperty(ids::fileName, b.toBase64String(), nullptr);
    v.setProperty(ids::min, range.getStart(), nullptr);
    v.setProperty(ids::max, range.getEnd(), nullptr);
    v.setProperty(ids::loopStart, loop.getStart(), nullptr);
    v.setProperty(ids::loopEnd, loop.getEnd(), nullptr);
}

void AudioSampleProcessor::restoreAudioSampleState(const juce::ValueTree& v)
{
    namespace ids = audio_sample_processor_ids;

    auto& b = getBuffer();
    b.fromBase64String(v.getProperty(ids::fileName, "").toString());

    // stored numbers become sample positions only within the int range
    auto readPosition = [&v](const juce::Identifier& id)
    {
        return FloatSanitizers::toClampedInt(static_cast<double>(v.getProperty(id, 0)), std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max(), 0);
    };

    const int maxValue = readPosition(ids::max);
    const int minValue = readPosition(ids::min);
    const int loopEndValue = readPosition(ids::loopEnd);
    const int loopStartValue = readPosition(ids::loopStart);

    // A stored min of 800 with a max of 300 becomes the empty range 800 to 800.
    b.setRange({minValue, juce::jmax(minValue, maxValue)});
    b.setLoopRange({loopStartValue, juce::jmax(loopStartValue, loopEndValue)}, false);
}

} // namespace runa
