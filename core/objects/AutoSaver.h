#pragma once

#include <juce_events/juce_events.h>

namespace runa
{

class MainController;

/** The controller's periodic saver. Its period follows the settings
    "EnableAutosave" and "AutosaveInterval"; a tick saves nothing here. */
class AutoSaver : public juce::Timer
{
public:
    explicit AutoSaver(MainController* mc);
    ~AutoSaver() override;

    /** Starts with the interval of the settings when "EnableAutosave" is on,
        else stops. */
    void applySettings();

    /** "AutosaveInterval" when it lies in 1..30, otherwise 5. */
    int getIntervalMinutes() const;

    /** The interval a setting value stands for: its integer when that lies in
        1..30, otherwise 5. */
    static int getIntervalMinutes(const juce::var& intervalSetting);

    void start();
    void stop();

    /** The value of "EnableAutosave" (false without a settings tree). */
    bool isEnabled() const;

    /** Autosaves have no file here. */
    juce::File getSaveFile() const { return {}; }

    void timerCallback() override {}

private:
    juce::var readSetting(const juce::Identifier& id) const;

    MainController* mc = nullptr;

    JUCE_DECLARE_NON_COPYABLE(AutoSaver)
};

} // namespace runa
