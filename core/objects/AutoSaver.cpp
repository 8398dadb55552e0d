/*
 * Turns two controller settings into a timer. applySettings() reads the switch and then starts or
 * stops; start() reads the interval afresh, so a changed interval counts only once one of the two
 * runs again.
 */
#include "core/objects/AutoSaver.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"

namespace runa
{

AutoSaver::AutoSaver(MainController* mc_) : mc(mc_) {}

AutoSaver::~AutoSaver()
{
    stopTimer();
}

juce::var AutoSaver::readSetting(const juce::Identifier& id) const
{
    return mc != nullptr ? mc->getGlobalSetting(id) : juce::var();
}

int AutoSaver::getIntervalMinutes(const juce::var& intervalSetting)
{
    // Out of range falls back rather than clamps: 30 stays 30, while 0 and 31 both give 5.
    const auto minutes = StoredNumber::toInt(intervalSetting);
    return minutes >= 1 && minutes <= 30 ? minutes : 5;
}

int AutoSaver::getIntervalMinutes() const
{
    return getIntervalMinutes(readSetting("AutosaveInterval"));
}

bool AutoSaver::isEnabled() const
{
    const auto v = readSetting("EnableAutosave");
    return !v.isVoid() && static_cast<bool>(v);
}

void AutoSaver::applySettings()
{
    if (isEnabled())
        start();
    else
        stop();
}

void AutoSaver::start()
{
    startTimer(getIntervalMinutes() * 60000);
}

void AutoSaver::stop()
{
    stopTimer();
}

} // namespace runa
