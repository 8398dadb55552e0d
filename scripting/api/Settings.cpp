#include "scripting/api/Settings.h"

#include "frontend/MainController.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/settings/AudioProcessorDriver.h"
#include "resources/settings/GlobalSettingManager.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

namespace settings_api_cpp
{
struct Wrapper
{
    static ScriptingApi::Settings& self(ApiClass* o) { return *static_cast<ScriptingApi::Settings*>(o); }

    static juce::AudioDeviceManager* devices(ApiClass* o)
    {
        auto* d = self(o).getDriver();
        return d != nullptr ? d->getDeviceManager() : nullptr;
    }

    static juce::var setZoomLevel(ApiClass* o, juce::var level)
    {
        self(o).setZoomLevel(static_cast<double>(level));
        return juce::var::undefined();
    }

    static juce::var getZoomLevel(ApiClass* o) { return self(o).getZoomLevel(); }

    static juce::var toggleMidiChannel(ApiClass* o, juce::var index, juce::var value)
    {
        self(o).toggleMidiChannel(static_cast<int>(index), static_cast<bool>(value));
        return juce::var::undefined();
    }

    static juce::var isMidiChannelEnabled(ApiClass* o, juce::var index)
    {
        return self(o).isMidiChannelEnabled(static_cast<int>(index));
    }

    static juce::var getDiskMode(ApiClass* o)
    {
        auto* gm = self(o).getSettingManager();
        return gm != nullptr ? gm->diskMode : 0;
    }

    static juce::var getCurrentVoiceMultiplier(ApiClass* o)
    {
        auto* gm = self(o).getSettingManager();
        return gm != nullptr ? gm->voiceAmountMultiplier : 2;
    }

    static juce::var setVoiceMultiplier(ApiClass* o, juce::var m)
    {
        if (auto* gm = self(o).getSettingManager())
            gm->voiceAmountMultiplier = static_cast<int>(m);

        return juce::var::undefined();
    }

    static juce::var isOpenGLEnabled(ApiClass* o)
    {
        auto* gm = self(o).getSettingManager();
        return gm != nullptr && gm->useOpenGL;
    }

    static juce::var setEnableOpenGL(ApiClass* o, juce::var flag)
    {
        if (auto* gm = self(o).getSettingManager())
            gm->useOpenGL = static_cast<bool>(flag);

        return juce::var::undefined();
    }

    static juce::var getAvailableDeviceTypes(ApiClass* o)
    {
        juce::Array<juce::var> names;

        if (auto* dm = devices(o))
            for (auto* t : dm->getAvailableDeviceTypes())
                names.add(t->getTypeName());

        return names;
    }

    static juce::var getAvailableDeviceNames(ApiClass* o)
    {
        juce::Array<juce::var> names;

        if (auto* dm = devices(o))
            if (auto* t = dm->getCurrentDeviceTypeObject())
                for (const auto& n : t->getDeviceNames(false))
                    names.add(n);

        return names;
    }

    static juce::AudioIODevice* device(ApiClass* o)
    {
        auto* dm = devices(o);
        return dm != nullptr ? dm->getCurrentAudioDevice() : nullptr;
    }

    static juce::var getCurrentAudioDevice(ApiClass* o)
    {
        auto* d = device(o);
        return d != nullptr ? d->getName() : juce::String();
    }

    static juce::var getCurrentAudioDeviceType(ApiClass* o)
    {
        auto* d = device(o);
        return d != nullptr ? d->getTypeName() : juce::String();
    }

    static juce::var getCurrentOutputChannel(ApiClass* o)
    {
        auto* d = device(o);

        if (d == nullptr)
            return 0;

        const auto highest = d->getActiveOutputChannels().getHighestBit();
        return highest < 0 ? -1 : highest / 2;
    }

    static juce::var getCurrentSampleRate(ApiClass* o)
    {
        auto* d = device(o);
        return d != nullptr ? d->getCurrentSampleRate() : -1.0;
    }

    static juce::var getMidiInputDevices(ApiClass*)
    {
        juce::Array<juce::var> names;

        for (const auto& info : juce::MidiInput::getAvailableDevices())
            names.add(info.name);

        return names;
    }

    static juce::var isMidiInputEnabled(ApiClass* o, juce::var name)
    {
        auto* dm = devices(o);

        if (dm == nullptr)
            return false;

        for (const auto& info : juce::MidiInput::getAvailableDevices())
            if (info.name == name.toString())
                return dm->isMidiInputDeviceEnabled(info.identifier);

        return false;
    }

    static juce::var getUserDesktopSize(ApiClass*)
    {
        juce::Array<juce::var> size{0, 0};

        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                size = {display->userArea.getWidth(), display->userArea.getHeight()};

        return size;
    }

    static juce::var doNothing(ApiClass*) { return juce::var::undefined(); }
    static juce::var ignoreOne(ApiClass*, juce::var) { return juce::var::undefined(); }
};
} // namespace settings_api_cpp

ScriptingApi::Settings::Settings(ProcessorWithScriptingContent* p) : ScriptingObject(p), ApiClass(0)
{
    using W = settings_api_cpp::Wrapper;

    addFunction("setZoomLevel", W::setZoomLevel);
    addFunction("getZoomLevel", W::getZoomLevel);
    addFunction("getDiskMode", W::getDiskMode);
    addFunction("getCurrentVoiceMultiplier", W::getCurrentVoiceMultiplier);
    addFunction("setVoiceMultiplier", W::setVoiceMultiplier);
    addFunction("isOpenGLEnabled", W::isOpenGLEnabled);
    addFunction("setEnableOpenGL", W::setEnableOpenGL);
    addFunction("getAvailableDeviceTypes", W::getAvailableDeviceTypes);
    addFunction("getAvailableDeviceNames", W::getAvailableDeviceNames);
    addFunction("getCurrentAudioDevice", W::getCurrentAudioDevice);
    addFunction("getCurrentAudioDeviceType", W::getCurrentAudioDeviceType);
    addFunction("getCurrentOutputChannel", W::getCurrentOutputChannel);
    addFunction("getCurrentSampleRate", W::getCurrentSampleRate);
    addFunction("getMidiInputDevices", W::getMidiInputDevices);
    addFunction("isMidiInputEnabled", W::isMidiInputEnabled);
    addFunction("toggleMidiChannel", W::toggleMidiChannel);
    addFunction("isMidiChannelEnabled", W::isMidiChannelEnabled);
    addFunction("getUserDesktopSize", W::getUserDesktopSize);
    addFunction("startPerfettoTracing", W::doNothing);
    addFunction("stopPerfettoTracing", W::ignoreOne);

    // a script cannot take the host down
    addFunction("crashAndBurn", W::doNothing);
}

ScriptingApi::Settings::~Settings() = default;

GlobalSettingManager* ScriptingApi::Settings::getSettingManager() const
{
    auto* sp = getScriptProcessor();
    return sp != nullptr ? dynamic_cast<GlobalSettingManager*>(sp->getMainController()) : nullptr;
}

AudioProcessorDriver* ScriptingApi::Settings::getDriver() const
{
    return dynamic_cast<AudioProcessorDriver*>(getSettingManager());
}

void ScriptingApi::Settings::setZoomLevel(double level)
{
    if (auto* gm = getSettingManager())
        gm->setGlobalScaleFactor(juce::jlimit(0.25, 2.0, level), juce::sendNotificationAsync);
}

double ScriptingApi::Settings::getZoomLevel() const
{
    auto* gm = getSettingManager();
    return gm != nullptr ? gm->getGlobalScaleFactor() : 1.0;
}

ModulatorSynthChain* ScriptingApi::Settings::getMasterChain() const
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    return mc != nullptr ? mc->getMainSynthChain() : nullptr;
}

void ScriptingApi::Settings::toggleMidiChannel(int index, bool value)
{
    auto* chain = getMasterChain();

    if (chain == nullptr || index < 0 || index > MidiChannelFilter::NumChannels)
        return;

    // the audio thread reads the filter while it holds the audio lock
    const juce::ScopedLock sl(chain->getMainController()->getLock());
    auto filter = chain->getChannelFilter();

    if (index == 0)
        filter.setAllChannels(value);
    else
        filter.setChannelEnabled(index - 1, value);

    chain->setChannelFilter(filter);
}

bool ScriptingApi::Settings::isMidiChannelEnabled(int index) const
{
    auto* chain = getMasterChain();

    if (chain == nullptr || index < 0 || index > MidiChannelFilter::NumChannels)
        return false;

    const auto& filter = chain->getChannelFilter();
    return index == 0 ? filter.isAllChannels() : filter.isChannelEnabled(index - 1);
}

} // namespace runa
