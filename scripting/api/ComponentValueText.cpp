/*
 * Converts complex component values between script values and stored text. Both directions let
 * kindOf read the component tree's "type" and then switch to the data class that knows the format,
 * so a new kind needs a name there and a case in each switch.
 */
#include "scripting/api/ComponentValueText.h"

#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"

namespace runa
{

namespace component_value_text_cpp
{
enum class Kind
{
    Table,
    SliderPack,
    AudioWaveform,
    Other
};

// The comparison is exact and heeds case; a tree without a "type" reads as empty text and so
// counts as Other.
Kind kindOf(const juce::ValueTree& componentTree)
{
    const auto type = componentTree.getProperty("type").toString();

    if (type == "ScriptTable")
        return Kind::Table;

    if (type == "ScriptSliderPack")
        return Kind::SliderPack;

    if (type == "ScriptAudioWaveform")
        return Kind::AudioWaveform;

    return Kind::Other;
}
} // namespace component_value_text_cpp

juce::var componentValueFromText(const juce::String& text, const juce::ValueTree& componentTree)
{
    using namespace component_value_text_cpp;

    // Tested before the type, so the decoders below are not handed an empty text.
    if (text.isEmpty())
        return {};

    switch (kindOf(componentTree))
    {
    case Kind::Table:
        return Table::pointArrayFromBase64(text);
    case Kind::SliderPack:
        return SliderPackData::valueArrayFromBase64(text);
    case Kind::AudioWaveform:
        return text;
    case Kind::Other:
        break;
    }

    return {};
}

juce::String componentValueToText(const juce::var& value, const juce::ValueTree& componentTree)
{
    using namespace component_value_text_cpp;

    if (!value.isArray())
        return {};

    switch (kindOf(componentTree))
    {
    case Kind::Table:
        return Table::base64FromPointArray(value);
    case Kind::SliderPack:
        return SliderPackData::base64FromValueArray(value);
    case Kind::AudioWaveform:
        return value.toString();
    case Kind::Other:
        break;
    }

    return {};
}

} // namespace runa
