#pragma once

#include "frontend/OverlayMessageBroadcaster.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace runa
{

class MainController;

/** Covers the interface while the controller has overlay messages to show.

    Each state sent by the controller's overlay broadcaster is added to the
    set of active states; the overlay shows the lowest active one, with the
    fixed text of the state or, for states without one, the sender's text.
    It is visible exactly while the set is not empty. The sample states offer
    to choose the sample folder; the messages that are not critical can be
    dismissed.
*/
class DeactiveOverlay : public juce::Component, public OverlayMessageBroadcaster::Listener
{
public:
    /** States 0 to MaxStates - 1 are shown; other numbers have no meaning. */
    static constexpr int MaxStates = 32;

    explicit DeactiveOverlay(MainController* mc);
    ~DeactiveOverlay() override;

    void overlayChanged(int newState, const juce::String& message) override;

    /** Adds or removes a state; the overlay shows or hides itself. */
    void setState(int state, bool shouldBeActive);

    bool isStateActive(int state) const noexcept;
    bool hasActiveStates() const noexcept { return activeStates != 0; }

    /** Removes all states. */
    void clearAllStates();

    /** The lowest active state, or -1. */
    int getShownState() const noexcept;

    /** What the overlay shows for the lowest active state. */
    juce::String getTextForState(int state) const;
    juce::String getShownText() const { return getTextForState(getShownState()); }

    /** Makes folder the global sample folder, checks the samples again and
        tells the user that a new instance may be needed. */
    void relocateSampleFolder(const juce::File& folder);

    /** The folder chooser's result is passed here; by default an
        asynchronous juce::FileChooser asks the user. */
    using FolderChooser = std::function<void(std::function<void(const juce::File&)>)>;
    void setFolderChooser(FolderChooser f) { folderChooser = std::move(f); }

    /** What tells the user a text; by default an asynchronous alert box. */
    using Notifier = std::function<void(const juce::String&)>;
    void setNotifier(Notifier n) { notifier = std::move(n); }

    juce::TextButton& getChooseFolderButton() noexcept { return chooseFolderButton; }
    juce::TextButton& getDismissButton() noexcept { return dismissButton; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void refresh();
    void chooseSampleFolder();
    OverlayMessageBroadcaster* getBroadcaster() const noexcept;

    MainController* const mc;
    uint32_t activeStates = 0;
    std::array<juce::String, MaxStates> senderTexts;

    juce::TextButton chooseFolderButton{"Choose Sample Folder"};
    juce::TextButton dismissButton{"OK"};

    FolderChooser folderChooser;
    Notifier notifier;
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE(DeactiveOverlay)
};

} // namespace runa
