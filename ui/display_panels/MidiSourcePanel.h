#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/frontend/ToggleButtonList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace runa
{

/** One toggle per MIDI input of the audio device manager; empty in the
    plug-in, which holds no device manager. The device list is checked every
    four seconds. */
class MidiSourcePanel : public FloatingTileContent, public juce::Component, public ToggleButtonList::Listener
{
public:
    explicit MidiSourcePanel(FloatingTile* parent);
    ~MidiSourcePanel() override;

    static juce::Identifier getPanelId() { return "MidiSources"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    bool wantsTitleBar() const override { return false; }

    ToggleButtonList& getList() noexcept { return *list; }

    /** The names of the MIDI inputs the driver can open: the system's inputs
        with a device manager, none without. */
    static juce::StringArray getMidiInputNames(MainController* mc);

    void onToggleClicked(ToggleButtonList* l, int index, bool value) override;
    void onPeriodicCheck(ToggleButtonList* l) override;

    void resized() override;

private:
    std::unique_ptr<juce::LookAndFeel> laf;
    juce::Viewport viewport;
    std::unique_ptr<ToggleButtonList> list;
    int numDevices = 0;
};

} // namespace runa
