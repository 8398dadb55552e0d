#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

class AudioProcessorDriver;
class GlobalSettingManager;
class ModulatorSynthChain;

/** The script namespace "Settings": interface zoom, voices, OpenGL and the
    audio device. In the plug-in there is no device manager: the device
    queries answer as with no device open. */
class ScriptingApi::Settings : public ScriptingObject, public ApiClass
{
public:
    explicit Settings(ProcessorWithScriptingContent* p);
    ~Settings() override;

    juce::Identifier objectTypeId() const override { return "Settings"; }

    /** Clamped to 0.25 .. 2; listeners hear of a change on the message
        thread, of an equal value never. */
    void setZoomLevel(double level);
    double getZoomLevel() const;

    /** Index 0 is the all-channels flag of the master chain's channel filter,
        1..16 a channel; other indexes change nothing and read false. */
    void toggleMidiChannel(int index, bool value);
    bool isMidiChannelEnabled(int index) const;

    GlobalSettingManager* getSettingManager() const;
    AudioProcessorDriver* getDriver() const;

private:
    ModulatorSynthChain* getMasterChain() const;

    JUCE_DECLARE_NON_COPYABLE(Settings)
};

} // namespace runa
