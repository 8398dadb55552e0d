#include "scripting/objects/ScriptBaseMidiProcessor.h"

namespace runa
{

ScriptBaseMidiProcessor::ScriptBaseMidiProcessor(MainController* mc, const juce::String& id)
    : MidiProcessor(mc, id), ProcessorWithScriptingContent(mc)
{
}

ScriptBaseMidiProcessor::~ScriptBaseMidiProcessor() = default;

} // namespace runa
