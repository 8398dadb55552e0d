#pragma once

#include "scripting/wrappers/ScriptCreatedComponentWrapper.h"

namespace runa
{

class FloatingTile;

namespace ScriptCreatedComponentWrappers
{

/** Shows a script floating tile as a FloatingTile whose panel the tile data
    describes. A script look-and-feel is applied to everything inside it. */
class FloatingTileWrapper : public ScriptCreatedComponentWrapper
{
public:
    FloatingTileWrapper(ScriptContentComponent* content, int index);

    void refreshWidget(int propertyIndex, const juce::var& newValue) override;
    void refreshWidget() override {}
    void refreshWidgetValue(const juce::var& newValue) override;

    FloatingTile* getTile() const;

private:
    void setContentFromComponent();
    void applyLookAndFeel();
};

} // namespace ScriptCreatedComponentWrappers
} // namespace runa
