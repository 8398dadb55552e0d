#pragma once

#include "scripting/components/ScriptComponent.h"

namespace runa
{

/** A text; its value is its `text` property. */
class ScriptingApi::Content::ScriptLabel : public ScriptComponent
{
public:
    enum Properties
    {
        fontName = ScriptComponent::numProperties,
        fontSize,
        fontStyle,
        alignment,
        editable,
        multiline,
        updateEachKey,
        numAllProperties
    };

    ScriptLabel(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y, int width,
                int height);
    ~ScriptLabel() override;

    juce::Identifier getObjectName() const override { return "ScriptLabel"; }
    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;

    /** The text property; strings only, anything else is ignored. The text
        is also kept as the component's value under the value lock, which
        getValue() reads: the message thread asks for it while scripts set it. */
    juce::var getValue() const override;
    void setValue(const juce::var& newValue) override;
    void resetValueToDefault() override { setValue(juce::String()); }

    void setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify) override;
    juce::StringArray getPropertyOptions(const juce::Identifier& id) const override;
    bool acceptsClicks() const override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree(const juce::ValueTree& v) override;

    /** Only while onInit runs. */
    void setEditable(bool shouldBeEditable);

protected:
    void applyTypeDeactivations() override;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptLabel)
};

} // namespace runa
