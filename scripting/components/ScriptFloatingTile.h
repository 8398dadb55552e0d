#pragma once

#include "scripting/components/ScriptComponent.h"

namespace runa
{

/** One floating-tile panel, chosen by `ContentType` and configured by the
    tile data object that its properties write into. */
class ScriptingApi::Content::ScriptFloatingTile : public ScriptComponent
{
public:
    enum Properties
    {
        itemColour3 = ScriptComponent::numProperties,
        updateAfterInit,
        ContentType,
        Font,
        FontSize,
        Data,
        numAllProperties
    };

    ScriptFloatingTile(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y,
                       int width, int height);
    ~ScriptFloatingTile() override;

    juce::Identifier getObjectName() const override { return "ScriptFloatingTile"; }

    const juce::var& getTileData() const noexcept { return tileData; }

    /** The data becomes the tile data itself; an object also resends its "Type". */
    void setContentData(const juce::var& data);

    /** The value is kept as it is, without notification. */
    void setValue(const juce::var& newValue) override { setValueUnchecked(newValue); }

    void setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify) override;

    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;

    /** `ContentType` offers the panel types of a front-end interface, in registration order. */
    juce::StringArray getPropertyOptions(const juce::Identifier& id) const override;

protected:
    void applyTypeDeactivations() override;

private:
    juce::DynamicObject& getOrCreateTileData();

    juce::var tileData;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptFloatingTile)
};

} // namespace runa
