/*
 * Gives scripts access to global settings: zoom, voices, audio and MIDI devices, MIDI channels and
 * a few controller services. The functions in Wrapper either do the work themselves or forward to
 * a Settings member. Nothing is cached: the target is looked up anew on each call, from script
 * processor to main controller, and from there by casts to the setting manager and the audio
 * driver. Any of these steps can yield null, in which case getters return a fallback value and
 * setters do nothing. Device settings changed by a script pass through changeSetup, which edits a
 * copy of the current setup and applies it as a whole.
 */
#include "scripting/api/Settings.h"

#include "core/logging/DebugLogger.h"
#include "frontend/MainController.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/files/FrontendHandler.h"
#include "resources/settings/AudioProcessorDriver.h"
#include "resources/settings/GlobalSettingManager.h"
#include "resources/settings/RunaSettings.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

namespace settings_api_cpp
{
// Adapters registered by the constructor below. The number of var parameters after the object is
// the number of arguments the script function takes.
struct Wrapper
{
    // Unchecked cast: o must be a Settings object, which holds because only its own constructor
    // registers these functions here.
    static ScriptingApi::Settings& self(ApiClass* o) { return *static_cast<ScriptingApi::Settings*>(o); }

    // Null when the controller is not an audio driver as well. The callers in this struct check
    // the result before using it.
    static juce::AudioDeviceManager* devices(ApiClass* o)
    {
        auto* d = self(o).getDriver();
        return d != nullptr ? d->getDeviceManager() : nullptr;
    }

    // The range is enforced in the member function, not here.
    static juce::var setZoomLevel(ApiClass* o, juce::var level)
    {
        self(o).setZoomLevel(static_cast<double>(level));
        return juce::var::undefined();
    }

    static juce::var getZoomLevel(ApiClass* o) { return self(o).getZoomLevel(); }

    // Index 0 addresses all channels at once and 1 upwards the single ones; the member function
    // checks the range.
    static juce::var toggleMidiChannel(ApiClass* o, juce::var index, juce::var value)
    {
        self(o).toggleMidiChannel(VarKind::toInt(index), static_cast<bool>(value));
        return juce::var::undefined();
    }

    static juce::var isMidiChannelEnabled(ApiClass* o, juce::var index)
    {
        return self(o).isMidiChannelEnabled(VarKind::toInt(index));
    }

    // Falls back to 0 without a manager, so a script gets a number either way.
    static juce::var getDiskMode(ApiClass* o)
    {
        auto* gm = self(o).getSettingManager();
        return gm != nullptr ? gm->diskMode : 0;
    }

    // The fallback here is 2, not 0, so a script that computes with the multiplier still has a
    // non-zero value.
    static juce::var getCurrentVoiceMultiplier(ApiClass* o)
    {
        auto* gm = self(o).getSettingManager();
        return gm != nullptr ? gm->voiceAmountMultiplier : 2;
    }

    // Writes the field directly, unlike setDiskMode, which goes through a method of the manager.
    static juce::var setVoiceMultiplier(ApiClass* o, juce::var m)
    {
        if (auto* gm = self(o).getSettingManager())
            gm->voiceAmountMultiplier = VarKind::toInt(m);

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

    // The type objects belong to the device manager, so only their names are copied into the
    // result.
    static juce::var getAvailableDeviceTypes(ApiClass* o)
    {
        juce::Array<juce::var> names;

        if (auto* dm = devices(o))
            for (auto* t : dm->getAvailableDeviceTypes())
                names.add(t->getTypeName());

        return names;
    }

    // Lists the devices of the current type only, so the result depends on setAudioDeviceType. The
    // false asks JUCE for output names instead of input names.
    static juce::var getAvailableDeviceNames(ApiClass* o)
    {
        juce::Array<juce::var> names;

        if (auto* dm = devices(o))
            if (auto* t = dm->getCurrentDeviceTypeObject())
                for (const auto& n : t->getDeviceNames(false))
                    names.add(n);

        return names;
    }

    // Null in two cases: there is no device manager, or there is one but no device is open. The
    // getters built on it treat both alike.
    static juce::AudioIODevice* device(ApiClass* o)
    {
        auto* dm = devices(o);
        return dm != nullptr ? dm->getCurrentAudioDevice() : nullptr;
    }

    // An empty text means that no device is open.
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

    // Returns the index of a stereo pair, counted from 0, and 0 when no device is open. With
    // channels 2 and 3 active the highest bit is 3, and 3 / 2 gives pair 1, the index that
    // setOutputChannel takes for the same channels.
    static juce::var getCurrentOutputChannel(ApiClass* o)
    {
        auto* d = device(o);

        if (d == nullptr)
            return 0;

        const auto highest = d->getActiveOutputChannels().getHighestBit();
        // getHighestBit is -1 when no output is active. This needs its own case, because -1 / 2 is
        // 0 in C++ and would look like the first pair.
        return highest < 0 ? -1 : highest / 2;
    }

    // -1.0 marks a missing device, a value that no real sample rate can have.
    static juce::var getCurrentSampleRate(ApiClass* o)
    {
        auto* d = device(o);
        return d != nullptr ? d->getCurrentSampleRate() : -1.0;
    }

    // Asks the system directly, so the list is available without a driver. isMidiInputEnabled and
    // toggleMidiInput expect names from this list.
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

        // Scripts know inputs by name while JUCE switches them by identifier, so the name is
        // translated here. If several inputs share a name, the first one decides the answer.
        for (const auto& info : juce::MidiInput::getAvailableDevices())
            if (info.name == name.toString())
                return dm->isMidiInputDeviceEnabled(info.identifier);

        return false;
    }

    // Returns width and height of the primary display's user area, which leaves out space reserved
    // by the system such as a task bar.
    static juce::var getUserDesktopSize(ApiClass*)
    {
        juce::Array<juce::var> size{0, 0};

        // The desktop is touched only if a message manager already exists. Without one, or without
        // a display, the result stays [0, 0].
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                size = {display->userArea.getWidth(), display->userArea.getHeight()};

        return size;
    }

    static juce::var setDiskMode(ApiClass* o, juce::var mode)
    {
        if (auto* gm = self(o).getSettingManager())
            gm->setDiskMode(VarKind::toInt(mode));

        return juce::var::undefined();
    }

    // Shared null check for the functions that need the controller itself rather than its
    // settings.
    static MainController* controller(ApiClass* o)
    {
        auto* sp = self(o).getScriptProcessor();
        return sp != nullptr ? sp->getMainController() : nullptr;
    }

    // Removes all MIDI assignments of the handler and notifies its listeners.
    static juce::var clearMidiLearn(ApiClass* o)
    {
        if (auto* mc = controller(o))
            if (auto* h = mc->getMidiAutomationHandler())
                h->clear(juce::sendNotification);

        return juce::var::undefined();
    }

    // Takes a File object, not a path text. Anything else is ignored, as is a folder that does not
    // exist, because isDirectory is false for it. The folder is set globally, so the object is not
    // needed.
    static juce::var setSampleFolder(ApiClass*, juce::var folder)
    {
        if (auto* sf = dynamic_cast<ScriptingObjects::ScriptFile*>(folder.getObject()))
            if (sf->getFile().isDirectory())
                FrontendHandler::setGlobalSampleFolder(sf->getFile());

        return juce::var::undefined();
    }

    static juce::var setEnableDebugMode(ApiClass* o, juce::var enabled)
    {
        if (auto* mc = controller(o))
        {
            if (static_cast<bool>(enabled))
                mc->getDebugLogger().startLogging();
            else
                mc->getDebugLogger().stopLogging();
        }

        return juce::var::undefined();
    }

    // Unlike isMidiInputEnabled, this does not stop at the first match: all inputs with the given
    // name are switched. An unknown name changes nothing.
    static juce::var toggleMidiInput(ApiClass* o, juce::var name, juce::var enable)
    {
        auto* dm = devices(o);

        if (dm == nullptr || name.toString().isEmpty())
            return juce::var::undefined();

        for (const auto& info : juce::MidiInput::getAvailableDevices())
            if (info.name == name.toString())
                dm->setMidiInputDeviceEnabled(info.identifier, static_cast<bool>(enable));

        return juce::var::undefined();
    }

    static juce::var setAudioDeviceType(ApiClass* o, juce::var type)
    {
        // The true tells JUCE to treat the type as the user's explicit choice, so that it becomes
        // part of the device state it saves. changeSetup passes true for the same reason.
        if (auto* dm = devices(o))
            dm->setCurrentAudioDeviceType(type.toString(), true);

        return juce::var::undefined();
    }

    // reads the current setup, changes one field and applies the whole
    template <typename F>
    static void changeSetup(ApiClass* o, F&& change)
    {
        if (auto* dm = devices(o))
        {
            // This is a copy, so the change has no effect until the setup is handed back. The
            // functor runs before this function returns, which lets the callers capture their
            // arguments by reference.
            auto setup = dm->getAudioDeviceSetup();
            change(setup);
            dm->setAudioDeviceSetup(setup, true);
        }
    }

    // Replaces the output device name only; the input device and the other fields are carried over
    // from the current setup.
    static juce::var setAudioDevice(ApiClass* o, juce::var name)
    {
        changeSetup(o, [&](juce::AudioDeviceManager::AudioDeviceSetup& s) { s.outputDeviceName = name.toString(); });
        return juce::var::undefined();
    }

    // The index counts stereo pairs from 0: index 1 selects channels 2 and 3. Negative values are
    // rejected before any bit position is computed from them.
    static juce::var setOutputChannel(ApiClass* o, juce::var index)
    {
        const auto i = VarKind::toInt(index);

        if (i < 0)
            return juce::var::undefined();

        changeSetup(o,
                    [i](juce::AudioDeviceManager::AudioDeviceSetup& s)
                    {
                        // Cleared first, otherwise the previous pair would stay active next to the
                        // new one.
                        s.outputChannels.clear();
                        s.outputChannels.setBit(2 * i);
                        s.outputChannels.setBit(2 * i + 1);
                        // Needed for the bits to count: while this flag is set, JUCE replaces them
                        // with its default channels.
                        s.useDefaultOutputChannels = false;
                    });
        return juce::var::undefined();
    }

    static juce::var setBufferSize(ApiClass* o, juce::var size)
    {
        changeSetup(o, [&](juce::AudioDeviceManager::AudioDeviceSetup& s) { s.bufferSize = VarKind::toInt(size); });
        return juce::var::undefined();
    }

    static juce::var setSampleRate(ApiClass* o, juce::var rate)
    {
        changeSetup(o,
                    [&](juce::AudioDeviceManager::AudioDeviceSetup& s) { s.sampleRate = static_cast<double>(rate); });
        return juce::var::undefined();
    }

    // The position of a name in this list is meant as the index for setOutputChannel. The helper
    // is handed a null device when none is open, so it has to accept null.
    static juce::var getAvailableOutputChannels(ApiClass* o)
    {
        juce::Array<juce::var> names;

        for (const auto& n : RunaSettings::Data::getChannelPairs(device(o)))
            names.add(n);

        return names;
    }

    static juce::var getAvailableBufferSizes(ApiClass* o)
    {
        juce::Array<juce::var> sizes;

        for (auto s : RunaSettings::Data::getBufferSizesForDevice(device(o)))
            sizes.add(s);

        return sizes;
    }

    // Gives texts, not numbers as getAvailableBufferSizes does: 44100.0 becomes "44100".
    // setSampleRate can take such a text back, since a var converts it to a double.
    static juce::var getAvailableSampleRates(ApiClass* o)
    {
        juce::Array<juce::var> rates;

        for (auto r : RunaSettings::Data::getSampleRatesForDevice(device(o)))
            rates.add(juce::String(juce::roundToInt(r)));

        return rates;
    }

    // Returns the size in samples of the open device, or 0 if there is none.
    static juce::var getCurrentBufferSize(ApiClass* o)
    {
        auto* d = device(o);
        return d != nullptr ? d->getCurrentBufferSizeSamples() : 0;
    }

    // These two accept a call and have no effect. They differ only in the number of arguments, so
    // a script function keeps its signature.
    static juce::var doNothing(ApiClass*) { return juce::var::undefined(); }
    static juce::var ignoreOne(ApiClass*, juce::var) { return juce::var::undefined(); }
};
} // namespace settings_api_cpp

// Adds no constants, hence the 0 for ApiClass. The names registered here are what scripts call, so
// renaming one breaks existing scripts.
ScriptingApi::Settings::Settings(ProcessorWithScriptingContent* p) : ScriptingObject(p), ApiClass(0)
{
    using W = settings_api_cpp::Wrapper;

    addFunction(RUNA_API_NAME("setZoomLevel"), W::setZoomLevel);
    addFunction(RUNA_API_NAME("getZoomLevel"), W::getZoomLevel);
    addFunction(RUNA_API_NAME("getDiskMode"), W::getDiskMode);
    addFunction(RUNA_API_NAME("getCurrentVoiceMultiplier"), W::getCurrentVoiceMultiplier);
    addFunction(RUNA_API_NAME("setVoiceMultiplier"), W::setVoiceMultiplier);
    addFunction(RUNA_API_NAME("isOpenGLEnabled"), W::isOpenGLEnabled);
    addFunction(RUNA_API_NAME("setEnableOpenGL"), W::setEnableOpenGL);
    addFunction(RUNA_API_NAME("getAvailableDeviceTypes"), W::getAvailableDeviceTypes);
    addFunction(RUNA_API_NAME("getAvailableDeviceNames"), W::getAvailableDeviceNames);
    addFunction(RUNA_API_NAME("getCurrentAudioDevice"), W::getCurrentAudioDevice);
    addFunction(RUNA_API_NAME("getCurrentAudioDeviceType"), W::getCurrentAudioDeviceType);
    addFunction(RUNA_API_NAME("getCurrentOutputChannel"), W::getCurrentOutputChannel);
    addFunction(RUNA_API_NAME("getCurrentSampleRate"), W::getCurrentSampleRate);
    addFunction(RUNA_API_NAME("getMidiInputDevices"), W::getMidiInputDevices);
    addFunction(RUNA_API_NAME("isMidiInputEnabled"), W::isMidiInputEnabled);
    addFunction(RUNA_API_NAME("toggleMidiChannel"), W::toggleMidiChannel);
    addFunction(RUNA_API_NAME("isMidiChannelEnabled"), W::isMidiChannelEnabled);
    addFunction(RUNA_API_NAME("getUserDesktopSize"), W::getUserDesktopSize);
    addFunction(RUNA_API_NAME("setDiskMode"), W::setDiskMode);
    addFunction(RUNA_API_NAME("clearMidiLearn"), W::clearMidiLearn);
    addFunction(RUNA_API_NAME("setSampleFolder"), W::setSampleFolder);
    addFunction(RUNA_API_NAME("setEnableDebugMode"), W::setEnableDebugMode);
    addFunction(RUNA_API_NAME("toggleMidiInput"), W::toggleMidiInput);
    addFunction(RUNA_API_NAME("setAudioDeviceType"), W::setAudioDeviceType);
    addFunction(RUNA_API_NAME("setAudioDevice"), W::setAudioDevice);
    addFunction(RUNA_API_NAME("getAvailableOutputChannels"), W::getAvailableOutputChannels);
    addFunction(RUNA_API_NAME("setOutputChannel"), W::setOutputChannel);
    addFunction(RUNA_API_NAME("getAvailableBufferSizes"), W::getAvailableBufferSizes);
    addFunction(RUNA_API_NAME("getCurrentBufferSize"), W::getCurrentBufferSize);
    addFunction(RUNA_API_NAME("setBufferSize"), W::setBufferSize);
    addFunction(RUNA_API_NAME("getAvailableSampleRates"), W::getAvailableSampleRates);
    addFunction(RUNA_API_NAME("setSampleRate"), W::setSampleRate);
    // The tracing functions exist for scripts that call them, but nothing is traced: starting
    // takes no argument, and stopping takes one and ignores it.
    addFunction(RUNA_API_NAME("startPerfettoTracing"), W::doNothing);
    addFunction(RUNA_API_NAME("stopPerfettoTracing"), W::ignoreOne);

    // a script cannot take the host down
    addFunction(RUNA_API_NAME("crashAndBurn"), W::doNothing);
}

ScriptingApi::Settings::~Settings() = default;

// The controller and the setting manager are expected to be one object seen through different base
// classes. The cast finds out at run time and gives null if they are not.
GlobalSettingManager* ScriptingApi::Settings::getSettingManager() const
{
    auto* sp = getScriptProcessor();
    return sp != nullptr ? dynamic_cast<GlobalSettingManager*>(sp->getMainController()) : nullptr;
}

// Needs no check of its own, because dynamic_cast turns a null manager into a null driver.
AudioProcessorDriver* ScriptingApi::Settings::getDriver() const
{
    return dynamic_cast<AudioProcessorDriver*>(getSettingManager());
}

void ScriptingApi::Settings::setZoomLevel(double level)
{
    // Values outside 0.25 to 2.0 are clamped, not refused: 3.0 becomes 2.0 and 0.1 becomes 0.25.
    // The asynchronous notification keeps listeners from running inside the script's call.
    if (auto* gm = getSettingManager())
        gm->setGlobalScaleFactor(juce::jlimit(0.25, 2.0, level), juce::sendNotificationAsync);
}

// 1.0, the unscaled size, stands in when there is no manager.
double ScriptingApi::Settings::getZoomLevel() const
{
    auto* gm = getSettingManager();
    return gm != nullptr ? gm->getGlobalScaleFactor() : 1.0;
}

// The MIDI channel functions work on the filter of this chain, the main one of the controller.
ModulatorSynthChain* ScriptingApi::Settings::getMasterChain() const
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    return mc != nullptr ? mc->getMainSynthChain() : nullptr;
}

void ScriptingApi::Settings::toggleMidiChannel(int index, bool value)
{
    auto* chain = getMasterChain();

    // NumChannels itself is a valid index, because 0 is taken by the entry for all channels and
    // the single ones start at 1.
    if (chain == nullptr || index < 0 || index > MidiChannelFilter::NumChannels)
        return;

    // the audio thread reads the filter while it holds the audio lock
    const juce::ScopedLock sl(chain->getMainController()->getLock());
    // A copy is changed and then stored back. Both steps stay under the lock, so no other holder
    // of it can change the filter in between and have its change overwritten.
    auto filter = chain->getChannelFilter();

    if (index == 0)
        filter.setAllChannels(value);
    else
        filter.setChannelEnabled(index - 1, value);

    chain->setChannelFilter(filter);
}

// Uses the same numbering as toggleMidiChannel. An index out of range, or a missing chain, reads
// as disabled.
bool ScriptingApi::Settings::isMidiChannelEnabled(int index) const
{
    auto* chain = getMasterChain();

    if (chain == nullptr || index < 0 || index > MidiChannelFilter::NumChannels)
        return false;

    const auto& filter = chain->getChannelFilter();
    return index == 0 ? filter.isAllChannels() : filter.isChannelEnabled(index - 1);
}

} // namespace runa
