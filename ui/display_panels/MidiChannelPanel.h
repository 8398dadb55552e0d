#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/frontend/ToggleButtonList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

/** "All Channels" and "Channel 1" to "Channel 16": toggles that write the
    master chain's MIDI channel filter. */
class MidiChannelPanel : public FloatingTileContent, public juce::Component, public ToggleButtonList::Listener
{
public:
    explicit MidiChannelPanel(FloatingTile* parent);
    ~MidiChannelPanel() override;

    static juce::Identifier getPanelId() { return "MidiChannelList"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    ToggleButtonList& getList() noexcept { return *list; }

    void onToggleClicked(ToggleButtonList* l, int index, bool value) override;
    void onPeriodicCheck(ToggleButtonList*) override {}

    void resized() override;

    /** The viewport over the tile's content area and the list in it, which
        takes the panel's text colour and font. */
    static void layOutList(FloatingTileContent& panel, juce::Viewport& viewport, ToggleButtonList& list);

    /** Puts the list into the owner's viewport, in the alert-window look when
        a script look-and-feel is set; releaseList undoes it. */
    static void showList(juce::Component& owner, MainController* mc, juce::Viewport& viewport, ToggleButtonList& list,
                         std::unique_ptr<juce::LookAndFeel>& laf);
    static void releaseList(juce::Viewport& viewport, std::unique_ptr<ToggleButtonList>& list);

private:
    std::unique_ptr<juce::LookAndFeel> laf;
    juce::Viewport viewport;
    std::unique_ptr<ToggleButtonList> list;
};

} // namespace runa
