/*
 * Supplies a script-driven module's default values and keeps its state in one tree: the MIDI
 * processor writes or reads its own part, then the interface components' values follow.
 */
#include "scripting/objects/ScriptBaseMidiProcessor.h"

namespace runa
{

ScriptBaseMidiProcessor::ScriptBaseMidiProcessor(MainController* mc, const juce::String& id)
    : MidiProcessor(mc, id), ProcessorWithScriptingContent(mc)
{
}

ScriptBaseMidiProcessor::~ScriptBaseMidiProcessor() = default;

float ScriptBaseMidiProcessor::getDefaultAttribute(int index) const
{
    if (auto* c = getScriptingContent())
        if (auto* component = c->getComponent(index))
            return static_cast<float>(static_cast<double>(component->getScriptObjectProperty("defaultValue")));

    return 0.0f;
}

juce::ValueTree ScriptBaseMidiProcessor::saveToValueTree() const
{
    auto v = MidiProcessor::saveToValueTree();
    // Adds to the tree the base just made, so it has to follow that call.
    saveComponentValues(v);
    return v;
}

void ScriptBaseMidiProcessor::loadFromValueTree(const juce::ValueTree& v)
{
    MidiProcessor::loadFromValueTree(v);
    restoreComponentValues(v);
}

} // namespace runa
