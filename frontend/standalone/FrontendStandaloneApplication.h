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
        editor at the editor's size. */
    class AudioWrapper : public juce::Component
    {
    public:
        AudioWrapper();

        /** Deletes the editor, then the standalone processor. */
        ~AudioWrapper() override;

        void paint(juce::Graphics& g) override;
        void resized() override;

        juce::Component* getEditor() const noexcept { return editor.get(); }
        StandaloneProcessor* getStandaloneProcessor() const noexcept { return standaloneProcessor.get(); }

    private:
        std::unique_ptr<juce::Component> editor;
        std::unique_ptr<StandaloneProcessor> standaloneProcessor;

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
