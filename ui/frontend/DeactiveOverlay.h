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
    set of active states; the overlay shows the text of the lowest active one
    over a darkened, blurred picture of the interface (taken once per
    appearance) and offers the buttons of the active states: install the
    samples, choose the sample folder, ignore or OK. It hides one 30 ms tick
    after the last state is cleared.
*/
class DeactiveOverlay : public juce::Component,
                        public juce::Button::Listener,
                        public juce::Timer,
                        public juce::AsyncUpdater,
                        public OverlayMessageBroadcaster::Listener
{
public:
    /** States 0 to MaxStates - 1 are shown; other numbers have no meaning. */
    static constexpr int MaxStates = 14;

    explicit DeactiveOverlay(MainController* mc);
    ~DeactiveOverlay() override;

    void overlayChanged(int newState, const juce::String& message) override;

    /** Adds or removes a state; the overlay shows itself or starts hiding. */
    void setState(int state, bool shouldBeActive);
    void clearState(int state) { setState(state, false); }

    bool isStateActive(int state) const noexcept;
    bool hasActiveStates() const noexcept { return activeStates != 0; }

    /** Removes all states and hides at once. */
    void clearAllStates();

    /** The lowest active state, or -1. */
    int getShownState() const noexcept;

    /** The custom message for 8, 12 and 13, else the broadcaster's text. */
    juce::String getTextForState(int state) const;
    juce::String getShownText() const { return getTextForState(getShownState()); }

    /** The overlay goes at the next tick. */
    void startHiding();

    int getFadeLevel() const noexcept { return fadeLevel; }

    /** Makes folder the global sample folder, checks the samples again and,
        with all found, tells the user that a new instance may be needed. */
    void relocateSampleFolder(const juce::File& folder);

    /** The folder chooser's result is passed here; by default the dialog
        presenter's folder chooser asks the user. */
    using FolderChooser = std::function<void(std::function<void(const juce::File&)>)>;
    void setFolderChooser(FolderChooser f) { folderChooser = std::move(f); }

    /** What tells the user a text; by default a message window. */
    using Notifier = std::function<void(const juce::String&)>;
    void setNotifier(Notifier n) { notifier = std::move(n); }

    juce::TextButton& getInstallButton() noexcept { return installButton; }
    juce::TextButton& getChooseFolderButton() noexcept { return chooseFolderButton; }
    juce::TextButton& getDismissButton() noexcept { return ignoreButton; }
    juce::Label& getDescriptionLabel() noexcept { return descriptionLabel; }

    /** The picture painted under the text, empty before the first snapshot. */
    const juce::Image& getProcessedSnapshot() const noexcept { return processed; }

    void buttonClicked(juce::Button* b) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void refreshLabel();
    void chooseSampleFolder();

    /** Opens the sample-archive import dialog over the nearest enclosing
        modal window (the plug-in editor); nothing without one. */
    void installSamples();
    OverlayMessageBroadcaster* getBroadcaster() const noexcept;

    MainController* const mc;
    juce::String customMessage;
    int fadeLevel = 0;
    juce::Image snapshot, processed;
    std::unique_ptr<juce::LookAndFeel> laf;
    juce::Label descriptionLabel;
    juce::TextButton installButton{"Install Samples"}, chooseFolderButton{"Choose Sample Folder"},
        ignoreButton{"Ignore"};
    uint32_t activeStates = 0;

    FolderChooser folderChooser;
    Notifier notifier;

    JUCE_DECLARE_NON_COPYABLE(DeactiveOverlay)
};

} // namespace runa
