#pragma once

#include "modules/midi/MidiProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

/** The base of the script-driven MIDI processors: a MIDI processor with a
    scripting content side whose attributes are its interface components.

    While a concrete processor runs one of its event callbacks it points the
    MIDI processor's current event (setCurrentEvent()) at the event being
    handled, so that script calls can read and time events relative to it;
    outside the callbacks it points at none.
*/
class ScriptBaseMidiProcessor : public MidiProcessor, public ProcessorWithScriptingContent
{
public:
    ScriptBaseMidiProcessor(MainController* mc, const juce::String& id);
    ~ScriptBaseMidiProcessor() override;

    float getAttribute(int index) const override { return getComponentValue(index); }

    /** The component's "defaultValue"; 0 without a component there. */
    float getDefaultAttribute(int index) const override;
    juce::Identifier getParameterId(int index) const override { return getComponentId(index); }
    void applyAttribute(int index, float value, dispatch::DispatchType) override { setComponentValue(index, value); }

    /** The module's tree with the content's values as its last child. */
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    JUCE_DECLARE_NON_COPYABLE(ScriptBaseMidiProcessor)
};

} // namespace runa
