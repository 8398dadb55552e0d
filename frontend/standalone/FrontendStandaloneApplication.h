#pragma once

#include "resources/settings/GlobalSettingManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace runa
{

class StandaloneProcessor;

/** The product as an application of its own: one window showing the
    processor's editor, with the audio and MIDI devices of the machine. The
    processor comes from the project's standalone entry
    (StandaloneProcessor::setProcessorFactory), which the application's
    main installs before the window opens. */
class FrontendStandaloneApplication : public juce::JUCEApplication
{
public:
    /** The window content: owns the standalone processor and shows its
        editor at the editor's size. What the user must know of the audio
        devices (none opened, a settings file that cannot be used) shows in
        a bar above the editor, which the content grows by; it follows the
        device manager, so a device opened later takes its complaint away.

        The window fits the user area of its display: a scale at which it
        would not (the stored one, or one chosen in the session) gives way
        to the largest that fits, and that scale becomes the global one, so
        what the interface says of its size is what it is drawn at. */
    class AudioWrapper : public juce::Component,
                         private juce::ComponentListener,
                         private juce::ChangeListener,
                         private GlobalSettingManager::ScaleFactorListener
    {
    public:
        AudioWrapper();

        /** Deletes the editor, then the standalone processor. */
        ~AudioWrapper() override;

        void paint(juce::Graphics& g) override;
        void resized() override;

        juce::Component* getEditor() const noexcept { return editor.get(); }
        StandaloneProcessor* getStandaloneProcessor() const noexcept { return standaloneProcessor.get(); }

        /** The text of the device bar; empty when it does not show. */
        juce::String getDeviceMessage() const;

        /** The height of the device bar at the content's width; 0 without one. */
        int getDeviceMessageHeight() const;

        /** The height kept free above the window's content for its title
            bar, where the window system does not tell it. */
        static constexpr int titleBarAllowance = 40;

        /** The largest scale, at most `wanted` and in whole percent, at
            which an interface of that size with the device bar (its height
            given for a content width) and the window's frame fits the user
            area; 0.25 at the least. */
        static float findFittingScale(float wanted, juce::Rectangle<int> userArea, juce::Point<int> interfaceSize,
                                      juce::BorderSize<int> frame, const std::function<int(int)>& barHeightForWidth);

    private:
        class MessageBar;

        void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
        void changeListenerCallback(juce::ChangeBroadcaster* source) override;
        void scaleFactorChanged(float newScaleFactor) override;

        /** Lowers the editor's scale to what fits the screen and makes the
            global scale the one drawn. */
        void fitToScreen();

        /** The device bar's text anew, and the content's size from the editor's. */
        void updateDeviceMessage();
        void updateSize();

        std::unique_ptr<juce::Component> editor;
        std::unique_ptr<StandaloneProcessor> standaloneProcessor;
        std::unique_ptr<MessageBar> messageBar;

        JUCE_DECLARE_NON_COPYABLE(AudioWrapper)
    };

    /** A fixed-size light-grey window with the native title bar around a new
        AudioWrapper, centred and shown at once. */
    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow(const juce::String& title);

        /** Asks the wrapper's standalone processor to quit the application. */
        void closeButtonPressed() override;

        AudioWrapper* getWrapper() const;

    private:
        JUCE_DECLARE_NON_COPYABLE(MainWindow)
    };

    FrontendStandaloneApplication();
    ~FrontendStandaloneApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    /** Opens the main window, titled with the product name. */
    void initialise(const juce::String& commandLine) override;

    /** Closes the window, which deletes the processor. */
    void shutdown() override;

    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

private:
    std::unique_ptr<MainWindow> mainWindow;
};

} // namespace runa
