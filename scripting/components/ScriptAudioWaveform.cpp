/*
 * Shows an audio buffer with a range and gives scripts access to it. The free functions at the top
 * unpack the script arguments and forward them to the component, whose constructor registers them.
 * The methods ask getBuffer for the base class's cached object on each call, so they follow a new
 * link after the next refresh and must cope with null. Saving adds the range to the data written
 * by the base class, and restoring loads the content first and the range after it.
 */
#include "scripting/components/ScriptAudioWaveform.h"
#include "core/util/StoredNumber.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/sampler/ModulatorSampler.h"

#include "scripting/api/ScriptFile.h"
#include "scripting/wrappers/AudioWaveformWrapper.h"

#include "ui/data/MultiChannelAudioBuffer.h"

#include <cmath>

namespace runa
{

namespace script_audio_waveform_cpp
{

using Waveform = ScriptingApi::Content::ScriptAudioWaveform;

// The cast is unchecked: it holds because these functions are added only by the waveform's own
// constructor.
Waveform& waveform(ApiClass* o)
{
    return *static_cast<Waveform*>(o);
}

juce::var referToData(ApiClass* o, juce::var data)
{
    waveform(o).referToData(data);
    return {};
}
juce::var getRangeStart(ApiClass* o)
{
    return waveform(o).getRangeStart();
}
juce::var getRangeEnd(ApiClass* o)
{
    return waveform(o).getRangeEnd();
}
juce::var setPlaybackPosition(ApiClass* o, juce::var position)
{
    waveform(o).setPlaybackPosition(static_cast<double>(position));
    return {};
}

juce::var setDefaultFolder(ApiClass* o, juce::var folder)
{
    // Anything but a script file object, for example a path string, is ignored without an error.
    if (auto* f = dynamic_cast<ScriptingObjects::ScriptFile*>(folder.getObject()))
        waveform(o).setDefaultFolder(f->getFile());

    return {};
}

} // namespace script_audio_waveform_cpp

ScriptingApi::Content::ScriptAudioWaveform::ScriptAudioWaveform(ProcessorWithScriptingContent* p, Content* c,
                                                                const juce::Identifier& n, int xPos, int yPos, int w,
                                                                int h)
    : ComplexDataScriptComponent(p, c, n, DataType::AudioFile)
{
    // The order must match the Properties enum, because the defaults below address these
    // properties by enum index: itemColour3 comes first at numProperties, opaque follows at one
    // more.
    for (const auto* id :
         {"itemColour3", "opaque", "showLines", "showFileName", "sampleIndex", "enableRange", "loadWithLeftClick"})
        addPropertyId(id);

    // A width or height of zero or less selects the fallback: w = 0 gives 200, while w = 350 stays
    // 350. The colours are 64-bit because a value such as 0xFF555555 (4283782485) exceeds the
    // largest int, 2147483647.
    const std::pair<int, juce::var> defaults[] = {{ScriptComponent::x, xPos},
                                                  {ScriptComponent::y, yPos},
                                                  {ScriptComponent::width, w > 0 ? w : 200},
                                                  {ScriptComponent::height, h > 0 ? h : 100},
                                                  {ScriptComponent::bgColour, static_cast<juce::int64>(0xFF555555)},
                                                  {ScriptComponent::itemColour, static_cast<juce::int64>(0xA2181818)},
                                                  {ScriptComponent::itemColour2, static_cast<juce::int64>(0xFFCCCCCC)},
                                                  {itemColour3, static_cast<juce::int64>(0x22FFFFFF)},
                                                  {opaque, true},
                                                  {showLines, false},
                                                  {showFileName, true},
                                                  {sampleIndex, 0},
                                                  {enableRange, true},
                                                  {loadWithLeftClick, false}};

    for (const auto& [index, v] : defaults)
        setDefaultValue(index, v);

    applyTypeDeactivations();
    // Has to wait until the ids and defaults exist, as it reads sampleIndex. It is called here and
    // not in the base constructor because getIndexPropertyId is pure virtual there.
    initialiseDataBinding();

    addFunction(RUNA_API_NAME("referToData"), script_audio_waveform_cpp::referToData);
    addFunction(RUNA_API_NAME("getRangeStart"), script_audio_waveform_cpp::getRangeStart);
    addFunction(RUNA_API_NAME("getRangeEnd"), script_audio_waveform_cpp::getRangeEnd);
    addFunction(RUNA_API_NAME("setDefaultFolder"), script_audio_waveform_cpp::setDefaultFolder);
    addFunction(RUNA_API_NAME("setPlaybackPosition"), script_audio_waveform_cpp::setPlaybackPosition);
}

void ScriptingApi::Content::ScriptAudioWaveform::setDefaultFolder(const juce::File& folder)
{
    // The folder goes to the provider of the buffer in use now. The component keeps no copy, so a
    // buffer linked later does not receive it.
    if (auto* b = getBuffer(); b != nullptr && b->getProvider() != nullptr)
        b->getProvider()->setRootDirectory(folder);
}

ScriptingApi::Content::ScriptAudioWaveform::~ScriptAudioWaveform()
{
    // This class declares its own masterReference, which hides the one of the base class; the base
    // destructor clears that one itself.
    masterReference.clear();
}

void ScriptingApi::Content::ScriptAudioWaveform::applyTypeDeactivations()
{
    // The base version empties the list before filling it, so it must run first or the entries
    // added below would be lost.
    ComplexDataScriptComponent::applyTypeDeactivations();

    for (int index : {static_cast<int>(ScriptComponent::text), static_cast<int>(ScriptComponent::min),
                      static_cast<int>(ScriptComponent::max), static_cast<int>(ScriptComponent::defaultValue)})
        deactivate(getIdFor(index));
}

// Gives null when the last refresh found no object or the object has been deleted since; callers
// have to check.
MultiChannelAudioBuffer* ScriptingApi::Content::ScriptAudioWaveform::getBuffer() const
{
    return dynamic_cast<MultiChannelAudioBuffer*>(getCachedDataObject());
}

ModulatorSampler* ScriptingApi::Content::ScriptAudioWaveform::getConnectedSampler() const
{
    return dynamic_cast<ModulatorSampler*>(getConnectedProcessor());
}

juce::StringArray ScriptingApi::Content::ScriptAudioWaveform::getPropertyOptions(const juce::Identifier& id) const
{
    auto options = ComplexDataScriptComponent::getPropertyOptions(id);

    // Without a processor or parent no samplers are added and the base list is returned as it is.
    if (id == getIdFor(processorId))
        if (auto* owner = getProcessor() != nullptr ? getProcessor()->findParentProcessor(true) : nullptr)
        {
            ProcessorIterator<ModulatorSampler> it(owner);

            while (auto* s = it.getNextProcessor())
                options.add(s->getId());
        }

    return options;
}

// Without a buffer both start and end are 0, which a script cannot tell from an empty range at 0.
int ScriptingApi::Content::ScriptAudioWaveform::getRangeStart() const
{
    auto* b = getBuffer();
    return b != nullptr ? b->getCurrentRange().getStart() : 0;
}

int ScriptingApi::Content::ScriptAudioWaveform::getRangeEnd() const
{
    auto* b = getBuffer();
    return b != nullptr ? b->getCurrentRange().getEnd() : 0;
}

void ScriptingApi::Content::ScriptAudioWaveform::setPlaybackPosition(double normalisedPosition)
{
    if (auto* b = getBuffer())
    {
        // The position counts from the start of the range, not of the file: for a range from 1000
        // to 5000 the length is 4000, so 0.25 sends 1000. The input is not limited, so 1.5 would
        // send 6000. The message is asynchronous, so listeners hear of it after this call.
        const auto length = static_cast<double>(b->getCurrentRange().getLength());
        const auto position = std::nearbyint(length * normalisedPosition);
        b->getUpdater().sendDisplayValueMessage(static_cast<float>(position), juce::sendNotificationAsync);
    }
}

void ScriptingApi::Content::ScriptAudioWaveform::resetValueToDefault()
{
    // Acts on the buffer in use, so a linked component resets the shared buffer for its other
    // users too.
    if (auto* b = getBuffer())
        b->fromBase64String({});
}

juce::ValueTree ScriptingApi::Content::ScriptAudioWaveform::exportAsValueTree() const
{
    auto v = ComplexDataScriptComponent::exportAsValueTree();

    if (auto* b = getBuffer())
    {
        // The range is taken from the same buffer as the data, and both properties are missing
        // when there is no buffer.
        v.setProperty("rangeStart", b->getCurrentRange().getStart(), nullptr);
        v.setProperty("rangeEnd", b->getCurrentRange().getEnd(), nullptr);
    }

    return v;
}

void ScriptingApi::Content::ScriptAudioWaveform::restoreFromValueTree(const juce::ValueTree& v)
{
    // Skips the direct base class on purpose of order: its version would load the data as well,
    // and that is done below together with the range.
    ScriptComponent::restoreFromValueTree(v);

    auto* b = getBuffer();

    if (b == nullptr)
        return;

    b->fromBase64String(v.getProperty("data", juce::String()).toString());

    // The file name counts only when the tree has no data property; if both are present, data
    // wins.
    if (v.hasProperty("fileName") && !v.hasProperty("data"))
        b->fromBase64String(v.getProperty("fileName").toString());

    // Read after the content is loaded, so the range applies to the new content. An end before the
    // start is raised to it: start 500 and end 200 give the empty range 500 to 500. Missing
    // properties count as 0.
    const int start = StoredNumber::toInt(v.getProperty("rangeStart", 0));
    const int end = StoredNumber::toInt(v.getProperty("rangeEnd", 0));
    b->setRange({start, juce::jmax(start, end)});
}

ScriptCreatedComponentWrapper* ScriptingApi::Content::ScriptAudioWaveform::makeWrapper(ScriptContentComponent* content,
                                                                                       int index)
{
    // A new wrapper is made on each call and the component keeps no pointer to it.
    return new ScriptCreatedComponentWrappers::AudioWaveformWrapper(content, index);
}

} // namespace runa
