#pragma once

#include "scripting/components/ComplexDataScriptComponent.h"

namespace runa
{

/** A table editor over a lookup table (its own, a module's or another
    component's). */
class ScriptingApi::Content::ScriptTable : public ComplexDataScriptComponent
{
public:
    enum Properties
    {
        tableIndex = ScriptComponent::numProperties,
        customColours,
        numAllProperties
    };

    ScriptTable(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y, int width,
                int height);
    ~ScriptTable() override;

    juce::Identifier getObjectName() const override { return "ScriptTable"; }

    /** The curve at a normalised position; 0 without a lookup table. */
    float getTableValue(double position);

    /** Stores both properties and reads the named table at once. */
    void connectToOtherTable(const juce::String& moduleId, int index);

    void setSnapValues(const juce::var& snapValues);
    const juce::var& getSnapValues() const noexcept { return snapValues; }
    void setTablePopupFunction(const juce::var& f);
    const juce::var& getTablePopupFunction() const noexcept { return popupFunction; }

    /** Resets the table to its two default points. */
    void resetValueToDefault() override;

    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;

    juce::Identifier getIndexPropertyId() const override { return getIdFor(tableIndex); }

protected:
    void applyTypeDeactivations() override;

private:
    juce::var snapValues;
    juce::var popupFunction;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptTable)
};

} // namespace runa
