#pragma once

#include "core/gui/PathFactory.h"
#include "resources/expansions/ExpansionHandler.h"
#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/laf/RunaShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The icons of the expansion tools. */
class ExpansionPathFactory : public PathFactory
{
public:
    juce::String getId() const override { return "Expansion Pack"; }
    juce::Path createPath(const juce::String& name) override;
};

/** An authoring strip for expansion packs: New, Edit, Rebuild and Encode,
    and a selector of the current expansion. */
class ExpansionEditBar : public FloatingTileContent,
                         public juce::Component,
                         public juce::Button::Listener,
                         public ExpansionHandler::Listener,
                         public juce::ComboBox::Listener
{
public:
    static constexpr int noExpansionId = 4096;

    explicit ExpansionEditBar(FloatingTile* parent);
    ~ExpansionEditBar() override;

    static juce::Identifier getPanelId() { return "ExpansionEditBar"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    int getFixedHeight() const override { return 28; }

    juce::Button* getButton(const juce::String& name) const;
    juce::ComboBox& getSelector() noexcept { return selector; }

    void rebuildItems();

    void buttonClicked(juce::Button* b) override;
    void comboBoxChanged(juce::ComboBox* c) override;
    void expansionListChanged(Expansion*) override { rebuildItems(); }
    void currentExpansionChanged(Expansion* e) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    ExpansionHandler* getHandler() const;
    void showPopup(juce::Component* popup, juce::Button* b);

    ExpansionPathFactory factory;
    juce::OwnedArray<RunaShapeButton> buttons;
    juce::ComboBox selector{"Expansion Selector"};
};

} // namespace runa
