#pragma once

#include "ui/laf/BlackTextButtonLookAndFeel.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace runa
{

class MainController;

/** The end users' settings: zoom, OpenGL, streaming mode, voices, clearing
    MIDI learn, the sample folder and the debug log, each row switched by a
    property. The device rows stay empty: the plug-in holds no device manager. */
class CustomSettingsWindow : public juce::Component, public juce::ComboBox::Listener, public juce::Button::Listener
{
public:
    enum ColourIds
    {
        backgroundColour = 0xF1242,
        textColour = 0xF1244
    };

    enum Properties
    {
        Driver = 7,
        Device,
        Output,
        BufferSize,
        SampleRate,
        GlobalBPM,
        ScaleFactor,
        UseOpenGL,
        StreamingMode,
        VoiceAmountMultiplier,
        ClearMidiCC,
        SampleLocation,
        DebugMode,
        ScaleFactorList,
        numProperties
    };

    CustomSettingsWindow(MainController* mc, bool fillNow);
    ~CustomSettingsWindow() override;

    void fillSelectors();
    void fillScaleFactorSelector();
    void refreshSize();

    /** Routes the output to channels 2 x index and 2 x index + 1; nothing
        without a device manager. */
    static void setOutputChannelPair(juce::AudioDeviceManager* deviceManager, int pairIndex);

    /** The font of the row labels. */
    void setFont(const juce::Font& f);

    /** The size the shown rows need. */
    juce::Rectangle<int> getSizeForShownRows() const;

    void comboBoxChanged(juce::ComboBox* c) override;
    void buttonClicked(juce::Button* b) override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    std::array<bool, numProperties> properties;
    juce::StringArray propIds;
    juce::Array<juce::var> scaleFactorList;

    juce::ComboBox deviceSelector{"Device"}, driverSelector{"Driver"}, outputSelector{"Output"},
        bufferSelector{"Buffer Sizes"}, sampleRateSelector{"Sample Rate"}, bpmSelector{"Global BPM"},
        diskModeSelector{"Hard Disk"}, scaleFactorSelector{"Scale Factor"}, voiceAmountSelector{"Voice Amount"},
        openGLSelector{"Open GL"};
    juce::TextButton clearMidiLearn{"Clear MIDI CC"}, relocateButton{"Change sample folder location"},
        debugButton{"Toggle Debug Mode"};

private:
    /** The selectors of rows 7 to 16 in table order. */
    std::array<juce::ComboBox*, 10> rowSelectors();

    GlobalRunaLookAndFeel defaultLaf;
    juce::Font font;
    BlackTextButtonLookAndFeel blaf;
    MainController* mc;
    std::unique_ptr<juce::LookAndFeel> scriptLaf;
};

} // namespace runa
