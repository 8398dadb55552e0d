#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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
        device manager, so a device opened later takes its complaint away. */
    class AudioWrapper : public juce::Component, private juce::ComponentListener, private juce::ChangeListener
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

    private:
        class MessageBar;

        void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
        void changeListenerCallback(juce::ChangeBroadcaster* source) override;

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
