#pragma once

#include "ui/frontend/CustomSettingsWindow.h"
#include "ui/frontend/ToggleButtonList.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

class MainController;

/** The settings window above a list of the system's MIDI inputs, with a close
    button; closing stores the device settings. Shown inside a ModalBaseWindow. */
class CombinedSettingsWindow : public juce::Component, public juce::Button::Listener, public ToggleButtonList::Listener
{
public:
    explicit CombinedSettingsWindow(MainController* mc);
    ~CombinedSettingsWindow() override;

    /** The names of the system's MIDI inputs. */
    static juce::StringArray getMidiInputNames();

    void onToggleClicked(ToggleButtonList* list, int index, bool value) override;
    void onPeriodicCheck(ToggleButtonList* list) override;
    void buttonClicked(juce::Button* b) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    CustomSettingsWindow& getSettingsWindow() noexcept { return *settings; }
    ToggleButtonList& getMidiInputList() noexcept { return *midiSources; }

    /** The inputs seen at the last check; the list is rebuilt when their count changes. */
    int numMidiDevices = 0;

    /** What the periodic check reads; the system's inputs by default. */
    std::function<juce::StringArray()> midiInputNames = &CombinedSettingsWindow::getMidiInputNames;

    juce::ShapeButton closeButton;

private:
    GlobalRunaLookAndFeel laf;
    MainController* mc;
    std::unique_ptr<CustomSettingsWindow> settings;
    std::unique_ptr<ToggleButtonList> midiSources;
};

} // namespace runa
