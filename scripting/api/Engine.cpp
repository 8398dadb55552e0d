/*
 * Gives scripts the engine-wide functions: unit conversions, tempo and device queries, undo,
 * dialogs and factories for script objects. The constructor binds script names to static functions
 * that take the ApiClass pointer and juce::var arguments, convert them, and then call an Engine
 * method or do a small job themselves. Much of the state lives in the MainController, reached
 * through the script processor; code that walks this chain tests its links for null and falls back
 * to a default value or does nothing. Beat conversions share getSamplesPerQuarter and
 * getMasterSampleRate. Message windows are posted to the message thread, so they open after the
 * script call has returned.
 */
#include "scripting/api/Engine.h"

#include "core/util/RegexSearch.h"

#include "core/compression/ZCompressor.h"
#include "core/platform/Platform.h"
#include "core/util/MemoryBlockText.h"
#include "core/util/RegexSearch.h"
#include "core/util/TempoSyncer.h"
#include "core/util/Utf8.h"
#include "core/valuetree/BinaryTreeReader.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/expansions/Expansion.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"
#include "resources/settings/GlobalSettingManager.h"
#include "scripting/api/GlobalRoutingManagerReference.h"
#include "scripting/api/MidiList.h"
#include "scripting/api/ScriptAudioFile.h"
#include "scripting/api/ScriptBackgroundTask.h"
#include "scripting/api/ScriptBroadcaster.h"
#include "scripting/api/ScriptErrorHandler.h"
#include "scripting/api/ScriptExpansionHandler.h"
#include "scripting/api/ScriptFFT.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/api/ScriptModulationMatrix.h"
#include "scripting/api/ScriptNeuralNetwork.h"
#include "scripting/api/ScriptRingBuffer.h"
#include "scripting/api/ScriptSliderPackData.h"
#include "scripting/api/ScriptTableData.h"
#include "scripting/api/ScriptThreadSafeStorage.h"
#include "scripting/api/ScriptUndoableAction.h"
#include "scripting/api/ScriptUnorderedStack.h"
#include "scripting/api/ScriptUserPresetHandler.h"
#include "scripting/api/ScriptedMacroHandler.h"
#include "scripting/api/ScriptedMidiAutomationHandler.h"
#include "scripting/api/ScriptingEffect.h"
#include "scripting/api/ScriptingMessageHolder.h"
#include "scripting/api/TimerObject.h"
#include "scripting/api/TransportHandler.h"
#include "scripting/graphics/ScriptedLookAndFeel.h"
#include "scripting/interpreter/ArrayClass.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "scripting/objects/fixobj/Factory.h"
#include "weavenet/network/DspNetworkHolder.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace runa
{

namespace engine_api_cpp
{

// The functions are static because addFunction is given plain functions: the object comes in as
// the first argument, the script's arguments follow as juce::var. The number of var parameters is
// the number of arguments the script passes. The enclosing namespace keeps this struct apart from
// the Wrapper of other API classes.
struct Wrapper
{
    // The cast holds because these functions are registered by the Engine constructor, on its own
    // ApiClass base. It must stay a static_cast: Engine also derives from ScriptingObject, so the
    // pointer may need an offset that a reinterpret_cast would leave out.
    static ScriptingApi::Engine& self(ApiClass* o) { return *static_cast<ScriptingApi::Engine*>(o); }

    static juce::var getBufferSize(ApiClass* o) { return self(o).getBufferSize(); }

    static juce::var getMasterPeakLevel(ApiClass* o, juce::var channel)
    {
        return self(o).getMasterPeakLevel(VarKind::toInt(channel));
    }

    static juce::var createDspNetwork(ApiClass* o, juce::var id) { return self(o).createDspNetwork(id.toString()); }

    static juce::var getTempoName(ApiClass* o, juce::var i) { return self(o).getTempoName(VarKind::toInt(i)); }

    static juce::var getMilliSecondsForTempo(ApiClass* o, juce::var i)
    {
        return self(o).getMilliSecondsForTempo(VarKind::toInt(i));
    }

    static juce::var getSamplesForQuarterBeatsWithTempo(ApiClass* o, juce::var q, juce::var bpm)
    {
        return self(o).getSamplesForQuarterBeatsWithTempo(static_cast<double>(q), static_cast<double>(bpm));
    }

    static juce::var getQuarterBeatsForSamplesWithTempo(ApiClass* o, juce::var samples, juce::var bpm)
    {
        return self(o).getQuarterBeatsForSamplesWithTempo(static_cast<double>(samples), static_cast<double>(bpm));
    }

    static juce::var getQuarterBeatsForMilliSecondsWithTempo(ApiClass* o, juce::var ms, juce::var bpm)
    {
        return self(o).getQuarterBeatsForMilliSecondsWithTempo(static_cast<double>(ms), static_cast<double>(bpm));
    }

    static juce::var getMilliSecondsForQuarterBeatsWithTempo(ApiClass* o, juce::var q, juce::var bpm)
    {
        return self(o).getMilliSecondsForQuarterBeatsWithTempo(static_cast<double>(q), static_cast<double>(bpm));
    }

    static juce::var getDeviceType(ApiClass* o) { return self(o).getDeviceType(); }

    static juce::var getDeviceResolution(ApiClass* o) { return self(o).getDeviceResolution(); }

    // The name is passed on as a var, without toString, so saveUserPreset sees what kind of value
    // the script gave.
    static juce::var saveUserPreset(ApiClass* o, juce::var presetName)
    {
        self(o).saveUserPreset(presetName);
        return {};
    }

    static juce::var getComplexDataReference(ApiClass* o, juce::var type, juce::var id, juce::var index)
    {
        return self(o).getComplexDataReference(type.toString(), id.toString(), VarKind::toInt(index));
    }

    static juce::var createTimerObject(ApiClass* o) { return self(o).createTimerObject(); }

    // Built here without an Engine method in between. The returned var holds a counted reference,
    // so the object lives as long as the script, or something else, refers to it; the factories
    // below work the same way.
    static juce::var createBroadcaster(ApiClass* o, juce::var defaultValues)
    {
        return juce::var(new ScriptingObjects::ScriptBroadcaster(self(o).getScriptProcessor(), defaultValues));
    }

    static juce::var createModulationMatrix(ApiClass* o, juce::var containerId)
    {
        return juce::var(
            new ScriptingObjects::ScriptModulationMatrix(self(o).getScriptProcessor(), containerId.toString()));
    }

    static juce::var getGlobalRoutingManager(ApiClass* o)
    {
        return juce::var(new ScriptingObjects::GlobalRoutingManagerReference(self(o).getScriptProcessor()));
    }

    static juce::var createMacroHandler(ApiClass* o)
    {
        return juce::var(new ScriptingObjects::ScriptedMacroHandler(self(o).getScriptProcessor()));
    }

    static juce::var createMidiAutomationHandler(ApiClass* o)
    {
        return juce::var(new ScriptingObjects::ScriptedMidiAutomationHandler(self(o).getScriptProcessor()));
    }

    static juce::var createTransportHandler(ApiClass* o) { return self(o).createTransportHandler(); }
    static juce::var getFilterModeList(ApiClass* o) { return self(o).getFilterModeList(); }

    static juce::var createAndRegisterSliderPackData(ApiClass* o, juce::var index)
    {
        return self(o).createAndRegisterSliderPackData(VarKind::toInt(index));
    }

    static juce::var createAndRegisterAudioFile(ApiClass* o, juce::var index)
    {
        return self(o).createAndRegisterAudioFile(VarKind::toInt(index));
    }

    static juce::var createAndRegisterRingBuffer(ApiClass* o, juce::var index)
    {
        return self(o).createAndRegisterRingBuffer(VarKind::toInt(index));
    }

    static juce::var createMessageHolder(ApiClass* o) { return self(o).createMessageHolder(); }
    static juce::var createUnorderedStack(ApiClass* o) { return self(o).createUnorderedStack(); }
    static juce::var createMidiList(ApiClass* o) { return self(o).createMidiList(); }
    static juce::var createUserPresetHandler(ApiClass* o) { return self(o).createUserPresetHandler(); }
    static juce::var createExpansionHandler(ApiClass* o) { return self(o).createExpansionHandler(); }
    static juce::var getExpansionList(ApiClass* o) { return self(o).getExpansionList(); }

    using E = ScriptingApi::Engine;

    // The object pointer is unnamed where the result depends on the arguments alone: such
    // conversions are static in Engine and need no processor or controller.
    static juce::var getDecibelsForGainFactor(ApiClass*, juce::var g) { return E::getDecibelsForGainFactor(g); }
    static juce::var getGainFactorForDecibels(ApiClass*, juce::var d) { return E::getGainFactorForDecibels(d); }

    static juce::var getFrequencyForMidiNoteNumber(ApiClass*, juce::var n)
    {
        return E::getFrequencyForMidiNoteNumber(VarKind::toInt(n));
    }

    static juce::var getPitchRatioFromSemitones(ApiClass*, juce::var s) { return E::getPitchRatioFromSemitones(s); }
    static juce::var getSemitonesFromPitchRatio(ApiClass*, juce::var r) { return E::getSemitonesFromPitchRatio(r); }
    static juce::var getMidiNoteName(ApiClass*, juce::var n) { return E::getMidiNoteName(VarKind::toInt(n)); }
    static juce::var getMidiNoteFromName(ApiClass*, juce::var n) { return E::getMidiNoteFromName(n.toString()); }

    // Uses the current tempo through getSamplesPerQuarter() without an argument; the function with
    // the WithTempo ending takes the tempo from the script instead. With 22050 samples to a
    // quarter, 1.5 quarters give 33075.
    static juce::var getSamplesForQuarterBeats(ApiClass* o, juce::var q)
    {
        return static_cast<double>(q) * self(o).getSamplesPerQuarter();
    }

    static juce::var getQuarterBeatsForSamples(ApiClass* o, juce::var samples)
    {
        return static_cast<double>(samples) / self(o).getSamplesPerQuarter();
    }

    // Goes from quarters to samples, then to seconds, then to milliseconds. With 22050 samples to
    // a quarter at 44100 Hz, 2 quarters are 44100 samples, 1 second, 1000 ms.
    static juce::var getMilliSecondsForQuarterBeats(ApiClass* o, juce::var q)
    {
        return static_cast<double>(q) * self(o).getSamplesPerQuarter() / self(o).getMasterSampleRate() * 1000.0;
    }

    // At 48000 Hz, 10 ms are 480 samples. The result stays a double and isn't rounded, so a script
    // that needs a whole sample index has to round it.
    static juce::var getSamplesForMilliSeconds(ApiClass* o, juce::var ms)
    {
        return self(o).getMasterSampleRate() * (static_cast<double>(ms) / 1000.0);
    }

    // Dividing by the rate needs no test for zero, since getMasterSampleRate puts 44100 in place
    // of a rate that isn't positive.
    static juce::var getMilliSecondsForSamples(ApiClass* o, juce::var samples)
    {
        return static_cast<double>(samples) / self(o).getMasterSampleRate() * 1000.0;
    }

    static juce::var getSampleRate(ApiClass* o) { return self(o).getMasterSampleRate(); }

    // A request to the controller. Without one nothing is stored, and the script gets undefined in
    // both cases, so it can't tell them apart by the result.
    static juce::var setMinimumSampleRate(ApiClass* o, juce::var rate)
    {
        if (auto* mc = controller(o))
            mc->setMinimumSampleRate(static_cast<double>(rate));

        return juce::var::undefined();
    }

    static juce::var setMaximumBlockSize(ApiClass* o, juce::var size)
    {
        if (auto* mc = controller(o))
            mc->setMaximumBlockSize(VarKind::toInt(size));

        return juce::var::undefined();
    }

    // The inverse of getMilliSecondsForQuarterBeats: 1000 ms at 44100 Hz are 44100 samples, and at
    // 22050 samples to a quarter that makes 2 quarters.
    static juce::var getQuarterBeatsForMilliSeconds(ApiClass* o, juce::var ms)
    {
        return self(o).getMasterSampleRate() * static_cast<double>(ms) / 1000.0 / self(o).getSamplesPerQuarter();
    }

    static juce::var doubleToString(ApiClass*, juce::var v, juce::var digits)
    {
        return juce::String(static_cast<double>(v), juce::jlimit(0, 32, VarKind::toInt(digits)), false);
    }

    // The value goes through a 32 bit int and is written as its bit pattern, so 255 gives ff and
    // -1 gives ffffffff, with no sign.
    static juce::var intToHexString(ApiClass*, juce::var v) { return juce::String::toHexString(VarKind::toInt(v)); }

    static juce::var decodeBase64ValueTree(ApiClass*, juce::var text)
    {
        return E::decodeBase64ValueTree(text.toString());
    }

    static juce::var matchesRegex(ApiClass*, juce::var text, juce::var pattern)
    {
        return E::matchesRegex(text.toString(), pattern.toString());
    }

    // The var shares its array with the script, so the sorted order shows in the script's own
    // array; the returned value only tells whether a sort took place.
    static juce::var sortWithFunction(ApiClass* o, juce::var array, juce::var f)
    {
        return self(o).sortWithFunction(array, f);
    }

    static juce::var dumpAsJSON(ApiClass*, juce::var object, juce::var fileName)
    {
        E::dumpAsJSON(object, fileName.toString());
        return juce::var::undefined();
    }

    static juce::var getRegexMatches(ApiClass*, juce::var text, juce::var pattern)
    {
        return E::getRegexMatches(text.toString(), pattern.toString());
    }

    // Shared bodies for script names that do no work here. They differ in the number of arguments
    // they accept and in their result: void or undefined, which juce::var keeps as two distinct
    // kinds. Choose by both when a name is bound in the constructor.
    static juce::var returnVoid(ApiClass*) { return {}; }
    static juce::var doNothing(ApiClass*) { return juce::var::undefined(); }
    static juce::var ignoreOne(ApiClass*, juce::var) { return juce::var::undefined(); }
    static juce::var ignoreTwo(ApiClass*, juce::var, juce::var) { return juce::var::undefined(); }
    static juce::var voidOfTwo(ApiClass*, juce::var, juce::var) { return {}; }

    // The common way to the controller for the functions of this struct. Null means the script
    // processor is gone or has no controller, so callers test the result before use.
    static MainController* controller(ApiClass* o)
    {
        auto* sp = self(o).getScriptProcessor();
        return sp != nullptr ? sp->getMainController() : nullptr;
    }

    static juce::var getHostBpm(ApiClass* o)
    {
        auto* mc = controller(o);
        const auto bpm = mc != nullptr ? mc->getBpm() : 0.0;
        // A missing controller and a tempo of zero or below both read as 120, so a script can
        // divide by the result.
        return bpm > 0.0 ? bpm : 120.0;
    }

    static juce::var setHostBpm(ApiClass* o, juce::var bpm)
    {
        // The tempo setting belongs to GlobalSettingManager, a different base of the controller
        // object, hence the dynamic_cast across. Casting null gives null, so this one test covers
        // both a missing controller and one that isn't a GlobalSettingManager.
        if (auto* gm = dynamic_cast<GlobalSettingManager*>(controller(o)))
            gm->globalBPM.store(static_cast<double>(bpm));

        return juce::var::undefined();
    }

    // The controller keeps a frequency ratio while scripts work in semitones: a ratio of 2.0 reads
    // as 12, 1.0 as 0 and 0.5 as -12. Without a controller the answer is 0.0, which means no
    // shift.
    static juce::var getGlobalPitchFactor(ApiClass* o)
    {
        auto* mc = controller(o);
        return mc != nullptr ? 12.0 * std::log2(mc->getGlobalPitchFactor()) : 0.0;
    }

    static juce::var setGlobalPitchFactor(ApiClass* o, juce::var semitones)
    {
        // Semitones are clamped to one octave either way before the conversion, so the stored
        // ratio stays between 0.5 and 2.0. A script that sets 24 gets the ratio 2.0 and reads back
        // 12.
        if (auto* mc = controller(o))
            mc->setGlobalPitchFactor(std::pow(2.0, juce::jlimit(-12.0, 12.0, static_cast<double>(semitones)) / 12.0));

        return juce::var::undefined();
    }

    static juce::var getCpuUsage(ApiClass* o)
    {
        auto* mc = controller(o);
        return mc != nullptr ? static_cast<double>(mc->getCpuUsage()) : 0.0;
    }

    static juce::var getLatencySamples(ApiClass* o)
    {
        // The latency is kept by the juce::AudioProcessor side of the same object. As with the
        // tempo, a null controller passes through the cast as null and gives 0.
        auto* ap = dynamic_cast<juce::AudioProcessor*>(controller(o));
        return ap != nullptr ? ap->getLatencySamples() : 0;
    }

    static juce::var setLatencySamples(ApiClass* o, juce::var samples)
    {
        if (auto* ap = dynamic_cast<juce::AudioProcessor*>(controller(o)))
            ap->setLatencySamples(VarKind::toInt(samples));

        return juce::var::undefined();
    }

    // Constants, independent of the host. A factor of 1.0 leaves a value unchanged whether a
    // script multiplies or divides by it.
    static juce::var getNumPluginChannels(ApiClass*) { return 2; }
    static juce::var getControlRateDownsamplingFactor(ApiClass*) { return 1.0; }
    // Settled when the program is built, not while it runs: a Windows build answers WIN, and a
    // build for another platform takes the second branch.
    static juce::var getOS(ApiClass*)
    {
#if JUCE_WINDOWS
        return "WIN";
#else
        return "LINUX";
#endif
    }
    static juce::var isRUNA(ApiClass*)
    {
        return false;
    }
    static juce::var isPlugin(ApiClass*)
    {
        return true;
    }

    static juce::var getUptime(ApiClass* o)
    {
        auto* mc = controller(o);
        return mc != nullptr ? mc->getUptime() : 0.0;
    }

    // The same text as Date.getSystemTimeISO8601 gives; the argument decides whether the date and
    // time parts are separated by dashes and colons.
    static juce::var getSystemTime(ApiClass*, juce::var dividers)
    {
        return juce::Time::getCurrentTime().toISO8601(static_cast<bool>(dividers));
    }

    static juce::var getSystemStats(ApiClass*)
    {
        using S = juce::SystemStats;
        auto* o = new juce::DynamicObject();
        // The var takes its reference before the first property is set, so the new object has an
        // owner from here on. The property names are what scripts look up, so renaming one breaks
        // them.
        juce::var result(o);
        o->setProperty("OperatingSystemName", S::getOperatingSystemName());
        o->setProperty("OperatingSystem64Bit", S::isOperatingSystem64Bit());
        o->setProperty("LogonName", S::getLogonName());
        o->setProperty("FullUserName", S::getFullUserName());
        o->setProperty("ComputerName", S::getComputerName());
        o->setProperty("UserLanguage", S::getUserLanguage());
        o->setProperty("UserRegion", S::getUserRegion());
        o->setProperty("DisplayLanguage", S::getDisplayLanguage());
        o->setProperty("NumCpus", S::getNumCpus());
        o->setProperty("NumPhysicalCpus", S::getNumPhysicalCpus());
        o->setProperty("CpuSpeedInMegahertz", S::getCpuSpeedInMegahertz());
        o->setProperty("CpuVendor", S::getCpuVendor());
        o->setProperty("CpuModel", S::getCpuModel());
        o->setProperty("MemorySizeInMegabytes", S::getMemorySizeInMegabytes());
        return result;
    }

    static juce::var extendTimeOut(ApiClass* o, juce::var ms)
    {
        // Two conditions must hold: the processor must be a JavascriptProcessor and must have an
        // engine at this moment. Otherwise the call passes without effect.
        if (auto* jp = dynamic_cast<JavascriptProcessor*>(self(o).getScriptProcessor()))
            if (auto* e = jp->getScriptEngine())
                e->extendDeadline(VarKind::toInt(ms));

        return juce::var::undefined();
    }

    static juce::var falseOfOne(ApiClass*, juce::var)
    {
        return false;
    }

    // The one undo history used by undo, redo and performUndoAction. Since the three share it, a
    // script action and a control change stand in the same order of steps. Null without a
    // controller.
    static juce::UndoManager* undoManager(ApiClass* o)
    {
        auto* mc = controller(o);
        return mc != nullptr ? mc->getControlUndoManager() : nullptr;
    }

    // Runs one step in either direction. A step recorded by performUndoAction runs at once, so its
    // effect is there when the script's call returns; other steps are posted to the message thread
    // and take effect later.
    static void undoOrRedo(ApiClass* o, bool isUndo)
    {
        auto* um = undoManager(o);

        if (um == nullptr)
            return;

        // Looks at the step that is about to run, without running it. The description is the
        // transaction name, which performUndoAction sets to ScriptUndoableAction::TransactionName.
        // With nothing to undo it doesn't match, and the posted undo then finds no step and does
        // nothing.
        const auto next = isUndo ? um->getUndoDescription() : um->getRedoDescription();

        if (next == ScriptUndoableAction::TransactionName)
        {
            isUndo ? um->undo() : um->redo();
            return;
        }

        // The posted call may run after the script processor has been deleted. The weak reference
        // turns null in that case, and the step is dropped.
        juce::WeakReference<ProcessorWithScriptingContent> weakProcessor(self(o).getScriptProcessor());

        juce::MessageManager::callAsync(
            [weakProcessor, um, isUndo]
            {
                if (weakProcessor.get() != nullptr)
                    isUndo ? um->undo() : um->redo();
            });
    }

    static juce::var undo(ApiClass* o)
    {
        undoOrRedo(o, true);
        return juce::var::undefined();
    }

    static juce::var redo(ApiClass* o)
    {
        undoOrRedo(o, false);
        return juce::var::undefined();
    }

    // Runs the script function as an action and records it, returning whether it succeeded. The
    // false for a missing undo manager means that the function wasn't called at all.
    static juce::var performUndoAction(ApiClass* o, juce::var thisObject, juce::var f)
    {
        auto* um = undoManager(o);

        if (um == nullptr)
            return false;

        // The UndoManager takes ownership of the action and performs it inside this call. An
        // action that reports failure is deleted and not recorded. The name given here is the mark
        // undoOrRedo compares with, so both must use the same constant.
        return um->perform(new ScriptUndoableAction(self(o).getScriptProcessor(), thisObject, f),
                           ScriptUndoableAction::TransactionName);
    }

    // The arguments are turned into plain strings and an int on the calling thread, so the posted
    // lambda holds no script values. The call returns before the window opens, and a script can't
    // wait for it.
    static juce::var showMessageBox(ApiClass*, juce::var title, juce::var message, juce::var icon)
    {
        const auto t = title.toString();
        const auto m = message.toString();
        const auto i = VarKind::toInt(icon);
        juce::MessageManager::callAsync([t, m, i] { showMessageWithIcon(t, m, i); });
        return juce::var::undefined();
    }

    // Returns to the script at once; the answer arrives later through f, called with one argument.
    // The 1 given to the holder and the 1 in the call are that argument count and must agree.
    static juce::var showYesNoWindow(ApiClass* o, juce::var title, juce::var message, juce::var f)
    {
        // A shared_ptr because the lambda may be copied while it is queued, and the copies must
        // refer to one holder. The last copy to go frees it.
        auto holder = std::make_shared<WeakCallbackHolder>(self(o).getScriptProcessor(), f, 1);
        // Must come before the post: the script may let go of f, for example when it is an inline
        // function, long before the user has answered.
        holder->retainFunction();
        const auto t = title.toString();
        const auto m = message.toString();

        juce::MessageManager::callAsync(
            [holder, t, m]
            {
                const juce::var answer(DialogPresenter::getCurrent().askOkCancel(t, m));

                // Tested after the window is closed, not before it opens: the script may have been
                // recompiled or removed while the user was deciding, and then the answer has no
                // receiver.
                if (*holder)
                    holder->call(&answer, 1);
            });

        return juce::var::undefined();
    }

    static juce::var copyToClipboard(ApiClass*, juce::var text)
    {
        juce::SystemClipboard::copyTextToClipboard(text.toString());
        return juce::var::undefined();
    }

    static juce::var getClipboardContent(ApiClass*)
    {
        return juce::SystemClipboard::getTextFromClipboard();
    }

    // project identity, fonts, voices and the factories of later additions
    static juce::var getName(ApiClass*)
    {
        return getProductName();
    }
    static juce::var getVersion(ApiClass*)
    {
        return getProductVersion();
    }
    static juce::var getProjectInfo(ApiClass*)
    {
        return ScriptingApi::Engine::getProjectInfo();
    }
    static juce::var getMemoryUsage(ApiClass* o)
    {
        return self(o).getMemoryUsage();
    }

    // Asks the root of the module tree for its count. Without a controller or a root chain the
    // answer is 0, the same as when nothing is playing.
    static juce::var getNumVoices(ApiClass* o)
    {
        auto* mc = controller(o);
        auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;
        return root != nullptr ? root->getNumActiveVoices() : 0;
    }

    static juce::var getStringWidth(ApiClass* o, juce::var text, juce::var font, juce::var size, juce::var spacing)
    {
        auto* mc = controller(o);

        if (mc == nullptr)
            return 0.0f;

        // The measuring is left to the controller, which is also where setGlobalFont sends the
        // font name. Size and spacing are narrowed from the script's double to float.
        return mc->getStringWidth(text.toString(), font.toString(), static_cast<float>(size),
                                  static_cast<float>(spacing));
    }

    static juce::var setGlobalFont(ApiClass* o, juce::var font)
    {
        if (auto* mc = controller(o))
            mc->setGlobalFont(font.toString());

        return juce::var::undefined();
    }

    static juce::var createAndRegisterTableData(ApiClass* o, juce::var index)
    {
        return self(o).createAndRegisterTableData(VarKind::toInt(index));
    }

    static juce::var getDspNetworkReference(ApiClass* o, juce::var processorId, juce::var id)
    {
        return self(o).getDspNetworkReference(processorId.toString(), id.toString());
    }

    static juce::var createGlobalScriptLookAndFeel(ApiClass* o)
    {
        return self(o).createGlobalScriptLookAndFeel();
    }
};

// Turns a type name from a script into its index, for example SliderPack into 1. The comparison is
// exact, case included, and an unknown name gives -1. getComplexDataReference casts the index to
// ExternalData::DataType, so the order of the names must stay that of the enum, and the loop bound
// must follow the length of the list.
int dataTypeIndex(const juce::String& name)
{
    static const char* const names[] = {"Table", "SliderPack", "AudioFile", "FilterCoefficients", "DisplayBuffer"};

    for (int i = 0; i < 5; ++i)
        if (name == names[i])
            return i;

    return -1;
}

} // namespace engine_api_cpp

// Builds the table of script names. A name must be passed to addFunction here to be callable from
// a script, and its text is the public interface: the C++ function behind it can be renamed
// freely, the name can't without breaking scripts.
ScriptingApi::Engine::Engine(ProcessorWithScriptingContent* p) : ScriptingObject(p), ApiClass(0)
{
    using W = engine_api_cpp::Wrapper;

    addFunction(RUNA_API_NAME("getMasterPeakLevel"), W::getMasterPeakLevel);
    addFunction(RUNA_API_NAME("getBufferSize"), W::getBufferSize);
    addFunction(RUNA_API_NAME("saveUserPreset"), W::saveUserPreset);
    addFunction(RUNA_API_NAME("createDspNetwork"), W::createDspNetwork);
    addFunction(RUNA_API_NAME("getComplexDataReference"), W::getComplexDataReference);
    addFunction(RUNA_API_NAME("createTimerObject"), W::createTimerObject);
    addFunction(RUNA_API_NAME("createBroadcaster"), W::createBroadcaster);
    addFunction(RUNA_API_NAME("createModulationMatrix"), W::createModulationMatrix);
    addFunction(RUNA_API_NAME("getGlobalRoutingManager"), W::getGlobalRoutingManager);
    addFunction(RUNA_API_NAME("createMidiAutomationHandler"), W::createMidiAutomationHandler);
    addFunction(RUNA_API_NAME("createMacroHandler"), W::createMacroHandler);
    addFunction(RUNA_API_NAME("createTransportHandler"), W::createTransportHandler);
    addFunction(RUNA_API_NAME("getFilterModeList"), W::getFilterModeList);
    addFunction(RUNA_API_NAME("createAndRegisterSliderPackData"), W::createAndRegisterSliderPackData);
    addFunction(RUNA_API_NAME("createAndRegisterAudioFile"), W::createAndRegisterAudioFile);
    addFunction(RUNA_API_NAME("createAndRegisterRingBuffer"), W::createAndRegisterRingBuffer);
    addFunction(RUNA_API_NAME("createMessageHolder"), W::createMessageHolder);
    addFunction(RUNA_API_NAME("createUnorderedStack"), W::createUnorderedStack);

    // script-made data and task objects
    addFunction(RUNA_API_NAME("createFixObjectFactory"),
                [](ApiClass* o, juce::var prototype) -> juce::var
                { return new fixobj::Factory(static_cast<Engine*>(o)->getScriptProcessor(), prototype); });
    // These factories are lambdas without captures: what they need comes from the ApiClass
    // pointer, as in the Wrapper functions. The raw pointer they return turns into a var, which
    // takes the counted reference, so nothing has to be deleted here.
    addFunction(RUNA_API_NAME("createErrorHandler"),
                [](ApiClass* o) -> juce::var
                { return new ScriptingObjects::ScriptErrorHandler(static_cast<Engine*>(o)->getScriptProcessor()); });
    addFunction(RUNA_API_NAME("createNeuralNetwork"),
                [](ApiClass* o, juce::var id) -> juce::var {
                    return new ScriptingObjects::ScriptNeuralNetwork(static_cast<Engine*>(o)->getScriptProcessor(),
                                                                     id.toString());
                });
    addFunction(RUNA_API_NAME("createBackgroundTask"),
                [](ApiClass* o, juce::var name) -> juce::var {
                    return new ScriptingObjects::ScriptBackgroundTask(static_cast<Engine*>(o)->getScriptProcessor(),
                                                                      name.toString());
                });
    addFunction(RUNA_API_NAME("createFFT"),
                [](ApiClass* o) -> juce::var
                { return new ScriptingObjects::ScriptFFT(static_cast<Engine*>(o)->getScriptProcessor()); });
    addFunction(RUNA_API_NAME("createThreadSafeStorage"),
                [](ApiClass* o) -> juce::var {
                    return new ScriptingObjects::ScriptThreadSafeStorage(static_cast<Engine*>(o)->getScriptProcessor());
                });

    addFunction(RUNA_API_NAME("createMidiList"), W::createMidiList);
    addFunction(RUNA_API_NAME("createUserPresetHandler"), W::createUserPresetHandler);
    addFunction(RUNA_API_NAME("createExpansionHandler"), W::createExpansionHandler);
    addFunction(RUNA_API_NAME("getExpansionList"), W::getExpansionList);
    // The two names exist for scripts that call them and give void in place of an object, so a
    // script has to test the result before using it.
    addFunction(RUNA_API_NAME("getLorisManager"), W::returnVoid);
    addFunction(RUNA_API_NAME("getExtraDefinitionsInBackend"), W::returnVoid);

    // fonts and images come from the embedded resources; pools are not cleared
    addFunction(RUNA_API_NAME("loadFontAs"), W::ignoreTwo);
    addFunction(RUNA_API_NAME("loadFont"), W::ignoreOne);
    addFunction(RUNA_API_NAME("loadImageIntoPool"), W::ignoreOne);
    // Takes two arguments and gives void, not an empty array, so a script that loops over the
    // result should test it first.
    addFunction(RUNA_API_NAME("getSampleFilesFromDirectory"), W::voidOfTwo);
    addFunction(RUNA_API_NAME("clearMidiFilePool"), W::doNothing);
    addFunction(RUNA_API_NAME("clearSampleMapPool"), W::doNothing);
    addFunction(RUNA_API_NAME("rebuildCachedPools"), W::doNothing);

    addFunction(RUNA_API_NAME("getDecibelsForGainFactor"), W::getDecibelsForGainFactor);
    addFunction(RUNA_API_NAME("getGainFactorForDecibels"), W::getGainFactorForDecibels);
    addFunction(RUNA_API_NAME("getFrequencyForMidiNoteNumber"), W::getFrequencyForMidiNoteNumber);
    addFunction(RUNA_API_NAME("getPitchRatioFromSemitones"), W::getPitchRatioFromSemitones);
    addFunction(RUNA_API_NAME("getSemitonesFromPitchRatio"), W::getSemitonesFromPitchRatio);
    addFunction(RUNA_API_NAME("getMidiNoteName"), W::getMidiNoteName);
    addFunction(RUNA_API_NAME("getMidiNoteFromName"), W::getMidiNoteFromName);
    addFunction(RUNA_API_NAME("getMilliSecondsForQuarterBeats"), W::getMilliSecondsForQuarterBeats);
    addFunction(RUNA_API_NAME("getSamplesForQuarterBeats"), W::getSamplesForQuarterBeats);
    addFunction(RUNA_API_NAME("getQuarterBeatsForSamples"), W::getQuarterBeatsForSamples);
    addFunction(RUNA_API_NAME("getQuarterBeatsForMilliSeconds"), W::getQuarterBeatsForMilliSeconds);
    addFunction(RUNA_API_NAME("getSamplesForMilliSeconds"), W::getSamplesForMilliSeconds);
    addFunction(RUNA_API_NAME("getMilliSecondsForSamples"), W::getMilliSecondsForSamples);
    addFunction(RUNA_API_NAME("getSampleRate"), W::getSampleRate);
    addFunction(RUNA_API_NAME("setMinimumSampleRate"), W::setMinimumSampleRate);
    addFunction(RUNA_API_NAME("setMaximumBlockSize"), W::setMaximumBlockSize);
    addFunction(RUNA_API_NAME("doubleToString"), W::doubleToString);
    addFunction(RUNA_API_NAME("intToHexString"), W::intToHexString);
    addFunction(RUNA_API_NAME("decodeBase64ValueTree"), W::decodeBase64ValueTree);
    addFunction(RUNA_API_NAME("matchesRegex"), W::matchesRegex);
    addFunction(RUNA_API_NAME("getRegexMatches"), W::getRegexMatches);
    addFunction(RUNA_API_NAME("sortWithFunction"), W::sortWithFunction);
    addFunction(RUNA_API_NAME("dumpAsJSON"), W::dumpAsJSON);

    addFunction(RUNA_API_NAME("getHostBpm"), W::getHostBpm);
    addFunction(RUNA_API_NAME("setHostBpm"), W::setHostBpm);
    addFunction(RUNA_API_NAME("getGlobalPitchFactor"), W::getGlobalPitchFactor);
    addFunction(RUNA_API_NAME("setGlobalPitchFactor"), W::setGlobalPitchFactor);
    addFunction(RUNA_API_NAME("getCpuUsage"), W::getCpuUsage);
    addFunction(RUNA_API_NAME("getLatencySamples"), W::getLatencySamples);
    addFunction(RUNA_API_NAME("setLatencySamples"), W::setLatencySamples);
    addFunction(RUNA_API_NAME("getNumPluginChannels"), W::getNumPluginChannels);
    addFunction(RUNA_API_NAME("getControlRateDownsamplingFactor"), W::getControlRateDownsamplingFactor);
    addFunction(RUNA_API_NAME("getOS"), W::getOS);
    addFunction(RUNA_API_NAME("isRUNA"), W::isRUNA);
    addFunction(RUNA_API_NAME("isPlugin"), W::isPlugin);
    addFunction(RUNA_API_NAME("getUptime"), W::getUptime);
    addFunction(RUNA_API_NAME("getSystemStats"), W::getSystemStats);
    addFunction(RUNA_API_NAME("getSystemTime"), W::getSystemTime);
    addFunction(RUNA_API_NAME("getSettingsWindowObject"), W::returnVoid);
    // compiles never run on a progress-window thread here, so a script's
    // compile progress has nowhere to go
    addFunction(RUNA_API_NAME("setCompileProgress"), W::ignoreOne);
    addFunction(RUNA_API_NAME("extendTimeOut"), W::extendTimeOut);
    // A script may call quit, but the call has no effect and the script runs on after it.
    addFunction(RUNA_API_NAME("quit"), W::doNothing);
    // The preset name is accepted and not looked at: the answer is false for each one.
    addFunction(RUNA_API_NAME("isUserPresetReadOnly"), W::falseOfOne);
    addFunction(RUNA_API_NAME("undo"), W::undo);
    addFunction(RUNA_API_NAME("redo"), W::redo);
    addFunction(RUNA_API_NAME("performUndoAction"), W::performUndoAction);
    addFunction(RUNA_API_NAME("showMessageBox"), W::showMessageBox);
    addFunction(RUNA_API_NAME("showYesNoWindow"), W::showYesNoWindow);
    addFunction(RUNA_API_NAME("copyToClipboard"), W::copyToClipboard);
    addFunction(RUNA_API_NAME("getClipboardContent"), W::getClipboardContent);
    addFunction(RUNA_API_NAME("getTempoName"), W::getTempoName);
    addFunction(RUNA_API_NAME("getMilliSecondsForTempo"), W::getMilliSecondsForTempo);
    addFunction(RUNA_API_NAME("getSamplesForQuarterBeatsWithTempo"), W::getSamplesForQuarterBeatsWithTempo);
    addFunction(RUNA_API_NAME("getQuarterBeatsForSamplesWithTempo"), W::getQuarterBeatsForSamplesWithTempo);
    addFunction(RUNA_API_NAME("getQuarterBeatsForMilliSecondsWithTempo"), W::getQuarterBeatsForMilliSecondsWithTempo);
    addFunction(RUNA_API_NAME("getMilliSecondsForQuarterBeatsWithTempo"), W::getMilliSecondsForQuarterBeatsWithTempo);
    addFunction(RUNA_API_NAME("getDeviceType"), W::getDeviceType);
    addFunction(RUNA_API_NAME("getDeviceResolution"), W::getDeviceResolution);

    addFunction(RUNA_API_NAME("getName"), W::getName);
    addFunction(RUNA_API_NAME("getVersion"), W::getVersion);
    addFunction(RUNA_API_NAME("getProjectInfo"), W::getProjectInfo);
    addFunction(RUNA_API_NAME("getMemoryUsage"), W::getMemoryUsage);
    addFunction(RUNA_API_NAME("getNumVoices"), W::getNumVoices);
    addFunction(RUNA_API_NAME("getStringWidth"), W::getStringWidth);
    addFunction(RUNA_API_NAME("setGlobalFont"), W::setGlobalFont);
    addFunction(RUNA_API_NAME("createAndRegisterTableData"), W::createAndRegisterTableData);
    addFunction(RUNA_API_NAME("getDspNetworkReference"), W::getDspNetworkReference);
    addFunction(RUNA_API_NAME("createGlobalScriptLookAndFeel"), W::createGlobalScriptLookAndFeel);

    addServiceFunctions();
}

ScriptingApi::Engine::~Engine() = default;

// The block size of the processor this object is tied to. Without a processor the result is -1,
// which can't be mistaken for a real size.
int ScriptingApi::Engine::getBufferSize() const
{
    if (auto* p = getProcessor())
        return p->getBlockSize();

    return -1;
}

// Reads the display values of the root chain, so this is the level after the whole module tree.
// Channel 0 is the left side and other numbers, negative ones included, give the right. Without a
// root chain the level is 0, silence.
float ScriptingApi::Engine::getMasterPeakLevel(int channel) const
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr)
        return 0.0f;

    const auto values = root->getDisplayValues();
    return channel != 0 ? values.outR : values.outL;
}

// Works when the script's own processor can hold networks, which the cast finds out. A processor
// of another kind, or a holder that returns null for the id, gives undefined. For a network in a
// different processor see getDspNetworkReference.
juce::var ScriptingApi::Engine::createDspNetwork(const juce::String& id)
{
    if (auto* holder = dynamic_cast<weavenet::DspNetwork::Holder*>(getScriptProcessor()))
        if (auto* n = holder->getOrCreate(id))
            return juce::var(n);

    return juce::var::undefined();
}

juce::var ScriptingApi::Engine::createAndRegisterTableData(int index)
{
    return juce::var(new ScriptingObjects::ScriptTableData(getScriptProcessor(), index));
}

// Finds an existing network in the processor with the given id. It works in two passes: the walk
// collects candidates under the lock, then they are asked one by one with the lock released. The
// script gets undefined without an error message when no network holder has that processor id.
juce::var ScriptingApi::Engine::getDspNetworkReference(const juce::String& processorId, const juce::String& id)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr)
        return juce::var::undefined();

    // Weak references, because a module may be deleted between the end of the walk and its turn in
    // the second loop.
    juce::Array<juce::WeakReference<Processor>> holders;

    {
        // the lock guards the walk only, not the calls into the holders
        const LockHelpers::SafeLock sl(mc, LockHelpers::Type::IteratorLock);
        ProcessorIterator<Processor> it(root);

        // The walk doesn't stop at the first hit: processors that share the id are kept in tree
        // order. One that has the id but holds no networks is passed over.
        while (auto* p = it.getNextProcessor())
            if (dynamic_cast<weavenet::DspNetwork::Holder*>(p) != nullptr && p->getId() == processorId)
                holders.add(p);
    }

    for (auto& ref : holders)
    {
        // A deleted processor gives null from get(), and dynamic_cast passes null through, so this
        // one test is enough.
        auto* holder = dynamic_cast<weavenet::DspNetwork::Holder*>(ref.get());

        if (holder == nullptr)
            continue;

        // The id list is asked first because getOrCreate would make a new network for an unknown
        // id, while this method must hand out networks that are already there.
        if (holder->getIdList().contains(id))
            if (auto* n = holder->getOrCreate(id))
                return juce::var(n);

        reportObjectError(this, "Can't find DSP network with given ID");
    }

    return juce::var::undefined();
}

// One global look and feel is shared by the scripts of a controller: when one is set, the caller
// gets that object, and what it changes shows for the others too. A new one is made when none is
// set or there is no controller.
juce::var ScriptingApi::Engine::createGlobalScriptLookAndFeel()
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (mc != nullptr)
        if (auto* existing = mc->getCurrentScriptLookAndFeel())
            return juce::var(existing);

    return juce::var(new ScriptingObjects::ScriptedLookAndFeel(sp, true));
}

juce::var ScriptingApi::Engine::getProjectInfo()
{
    auto* o = new juce::DynamicObject();
    juce::var info(o);
    o->setProperty("Company", getCompanyName());
    o->setProperty("CompanyURL", getCompanyWebsite());
    o->setProperty("CompanyCopyright", getCompanyCopyright());
    o->setProperty("ProjectName", getProductName());
    o->setProperty("ProjectVersion", getProductVersion());
    o->setProperty("EncryptionKey", juce::String());
    o->setProperty("RUNABuild", getFrameworkVersion());
    // The flags ask for the date without the time of day; the last one, for the 24 hour clock, has
    // no effect without a time. The date is that of the build, so it stays the same on each run.
    o->setProperty("BuildDate", juce::Time::getCompilationDate().toString(true, false, false, true));
    return info;
}

// Adds up the sample memory of the project and of its expansions, in megabytes of 1024 * 1024
// bytes. Other pools, such as images, aren't counted. 157286400 bytes give 150.0.
double ScriptingApi::Engine::getMemoryUsage() const
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (mc == nullptr)
        return 0.0;

    // Counted in 64 bits, since large sample sets go past the 2 GB that a 32 bit int can hold.
    std::int64_t bytes = 0;
    // Project and expansions are file handlers of the same base, so one lambda serves both. A
    // handler without pools, or without a sampler pool, adds nothing.
    const auto addPool = [&bytes](const FileHandlerBase& handler)
    {
        if (auto* pools = handler.getPoolCollection())
            if (auto* pool = pools->getSamplerSoundPool())
                bytes += pool->getMemoryUsageForAllSamples();
    };

    addPool(mc->getSampleManager().getProjectHandler());
    auto& expansions = mc->getExpansionHandler();

    // An expansion may be null at a valid index, so the pointer is tested as well as the range.
    for (int i = 0; i < expansions.getNumExpansions(); ++i)
        if (auto* e = expansions.getExpansion(i))
            addPool(*e);

    return static_cast<double>(bytes) / 1024.0 / 1024.0;
}

// Wraps data that a module already owns in a script object. It gives void when the module, the
// type name or the slot doesn't exist, so a script can test the result; no error is reported.
juce::var ScriptingApi::Engine::getComplexDataReference(const juce::String& dataType, const juce::String& moduleId,
                                                        int index)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr)
        return {};

    ProcessorWithExternalData* holder = nullptr;

    {
        ProcessorIterator<Processor> it(root);

        while (auto* p = it.getNextProcessor())
        {
            if (p->getId() == moduleId)
            {
                // The first module with the id decides. If it holds no external data the cast
                // gives null and the search still ends, so a later module with the same id isn't
                // tried.
                holder = dynamic_cast<ProcessorWithExternalData*>(p);
                break;
            }
        }
    }

    using DataType = kolt::ExternalData::DataType;
    const auto type = engine_api_cpp::dataTypeIndex(dataType);

    // The order of the tests matters: the holder is checked before it is used and the index before
    // it is cast to the enum. The last test asks whether the module has data of this type in the
    // slot, so no script object is made for a slot that is missing.
    if (holder == nullptr || type < 0 || holder->getComplexBaseType(static_cast<DataType>(type), index) == nullptr)
        return {};

    // The holder as third argument ties the object to the module's data. The createAndRegister
    // methods leave it out and pass the script processor and index alone.
    if (type == static_cast<int>(DataType::SliderPack))
        return juce::var(new ScriptingObjects::ScriptSliderPackData(sp, index, holder));

    if (type == static_cast<int>(DataType::Table))
        return juce::var(new ScriptingObjects::ScriptTableData(sp, index, holder));

    if (type == static_cast<int>(DataType::AudioFile))
        return juce::var(new ScriptingObjects::ScriptAudioFile(sp, index, holder));

    if (type == static_cast<int>(DataType::DisplayBuffer))
        return juce::var(new ScriptingObjects::ScriptRingBuffer(sp, index, holder));

    // FilterCoefficients ends here: the name is known and the slot may exist, but there is no
    // script object for it.
    return {};
}

// The methods from here to createExpansionHandler make a new object on each call, so a script that
// wants to keep using one has to store it. The object is given the script processor, which may be
// null if that is gone.
juce::var ScriptingApi::Engine::createTimerObject()
{
    return juce::var(new ScriptingObjects::TimerObject(getScriptProcessor()));
}

juce::var ScriptingApi::Engine::createTransportHandler()
{
    return juce::var(new ScriptingApi::TransportHandler(getScriptProcessor()));
}

juce::var ScriptingApi::Engine::getFilterModeList()
{
    return juce::var(new ScriptingObjects::ScriptingEffect::FilterModeObject(getScriptProcessor()));
}

// The index names the slot that the new data takes in the script processor, so other data of this
// type needs a different index. The audio file, ring buffer and table versions take theirs in the
// same manner.
juce::var ScriptingApi::Engine::createAndRegisterSliderPackData(int index)
{
    return juce::var(new ScriptingObjects::ScriptSliderPackData(getScriptProcessor(), index));
}

juce::var ScriptingApi::Engine::createAndRegisterAudioFile(int index)
{
    return juce::var(new ScriptingObjects::ScriptAudioFile(getScriptProcessor(), index));
}

juce::var ScriptingApi::Engine::createAndRegisterRingBuffer(int index)
{
    return juce::var(new ScriptingObjects::ScriptRingBuffer(getScriptProcessor(), index));
}

juce::var ScriptingApi::Engine::createMessageHolder()
{
    return juce::var(new ScriptingObjects::ScriptingMessageHolder(getScriptProcessor()));
}

juce::var ScriptingApi::Engine::createUnorderedStack()
{
    return juce::var(new ScriptingObjects::ScriptUnorderedStack(getScriptProcessor()));
}

juce::var ScriptingApi::Engine::createMidiList()
{
    return juce::var(new ScriptingObjects::MidiList(getScriptProcessor()));
}

juce::var ScriptingApi::Engine::createUserPresetHandler()
{
    return juce::var(new ScriptUserPresetHandler(getScriptProcessor()));
}

juce::var ScriptingApi::Engine::createExpansionHandler()
{
    return juce::var(new ScriptExpansionHandler(getScriptProcessor()));
}

// The handler is built for this one question and is gone once the list is returned, so a script
// that needs just the list doesn't have to create a handler first.
juce::var ScriptingApi::Engine::getExpansionList()
{
    return ScriptExpansionHandler(getScriptProcessor()).getExpansionList();
}

//==============================================================================
double ScriptingApi::Engine::getDecibelsForGainFactor(double gain)
{
    // -100 dB stands for silence and is the lowest result. Gain 1.0 gives 0, 0.5 about -6.02 and
    // 0.000001 gives -100 and not -120. Zero and negative gains never reach the logarithm, which
    // has no finite value for them.
    return gain > 0.0 ? juce::jmax(-100.0, 20.0 * std::log10(gain)) : -100.0;
}

double ScriptingApi::Engine::getGainFactorForDecibels(double decibels)
{
    // The inverse, with the same limit: -100 and below give exactly 0, so silence survives a round
    // trip. The factor 0.05 is 1/20, so 20 dB give 10.0 and -20 dB give 0.1.
    return decibels > -100.0 ? std::pow(10.0, decibels * 0.05) : 0.0;
}

double ScriptingApi::Engine::getFrequencyForMidiNoteNumber(int note)
{
    // Uses the default tuning of JUCE, where note 69 is 440 Hz; a global pitch factor set by a
    // script isn't included.
    return juce::MidiMessage::getMidiNoteInHertz(note);
}

double ScriptingApi::Engine::getPitchRatioFromSemitones(double semitones)
{
    // Twelve semitones double the frequency: 12 gives 2.0, -12 gives 0.5 and 7 about 1.498.
    // Fractions of a semitone are allowed.
    return std::pow(2.0, semitones / 12.0);
}

double ScriptingApi::Engine::getSemitonesFromPitchRatio(double ratio)
{
    return 1200.0 * std::log2(ratio);
}

juce::String ScriptingApi::Engine::getMidiNoteName(int note)
{
    // The flags ask for sharps and for the octave number, with middle C in octave 3: note 60 is C3
    // and 61 is C#3. getMidiNoteFromName builds on these names, so a change here changes what it
    // accepts.
    return juce::MidiMessage::getMidiNoteName(note, true, true, 3);
}

// Compares the text with the generated names of all 128 notes, so the two methods can't drift
// apart. The match is exact: C3 gives 60, while c3 and the flat spelling Db3 give -1.
int ScriptingApi::Engine::getMidiNoteFromName(const juce::String& name)
{
    for (int i = 0; i < 128; ++i)
        if (getMidiNoteName(i) == name)
            return i;

    return -1;
}

// Asks the controller for the tempo on each call and keeps nothing, so conversions follow a tempo
// change at once. The overload with a bpm argument does the calculation.
double ScriptingApi::Engine::getSamplesPerQuarter() const
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    return getSamplesPerQuarter(mc != nullptr ? mc->getBpm() : 0.0);
}

// Turns base64 text into the XML of the tree inside it. The bytes may be packed in three ways,
// tried in turn: gzip, the format of ZCompressor, and a plain binary tree. Text that fits none of
// them gives an empty result, with no error reported.
juce::String ScriptingApi::Engine::decodeBase64ValueTree(const juce::String& text)
{
    // outside text: a broken count must not allocate, a small text must not
    // inflate without bound
    constexpr juce::int64 maxTreeSize = 1 << 30;
    juce::MemoryBlock bytes;

    if (!MemoryBlockText::decode(text, bytes) || bytes.getSize() == 0)
        return {};

    juce::ValueTree tree;

    {
        // The stream reads from bytes without copying it, so bytes must not change while the
        // streams exist. The block ends their life before bytes is used again below.
        juce::MemoryInputStream source(bytes, false);
        juce::GZIPDecompressorInputStream unzipper(source);
        juce::MemoryOutputStream raw;

        // One byte more than the limit is asked for, which tells a tree of exactly the limit from
        // a larger one: if the extra byte arrives, the count is above maxTreeSize and the data
        // isn't parsed. Input that isn't gzip yields no usable tree, and the next format gets its
        // turn.
        if (raw.writeFromInputStream(unzipper, maxTreeSize + 1) <= maxTreeSize && raw.getDataSize() > 0)
            tree = valuetree::BinaryTreeReader::read(raw.getData(), raw.getDataSize());
    }

    if (!tree.isValid())
    {
        zstd::ZCompressor<zstd::NoDictionaryProvider<void>> expander(1, 0);

        // The uncompressed reading comes last, after both unpackers have failed, and takes the
        // decoded bytes as they are.
        if (expander.expand(bytes, tree).failed())
            tree = valuetree::BinaryTreeReader::read(bytes.getData(), bytes.getSize());
    }

    if (!tree.isValid())
        return {};

    juce::XmlElement::TextFormat format;
    // Sets the width at which the XML writer wraps attributes, so the line breaks in the text a
    // script receives depend on it.
    format.lineWrapLength = 60;

    if (auto xml = tree.createXml())
    {
        const auto result = xml->toString(format);

        // Names and values in the tree come from the input and may hold broken characters. Such a
        // text is dropped whole, so callers don't have to check it again.
        if (Utf8::isWellFormed(result))
            return result;
    }

    return {};
}

// RegexSearch takes the pattern first, the script API the text first; both are strings, so the
// compiler won't notice if they are swapped.
bool ScriptingApi::Engine::matchesRegex(const juce::String& text, const juce::String& pattern)
{
    const auto found = RegexSearch::matchesRegex(pattern, text);

    // no answer is given as false: a match may be there
    if (!found.complete)
        throw juce::String(RegexSearch::limitMessage);

    // Reached after a search that ran to its end, so false does mean that there is no match.
    return found.value;
}

// Sorts the script's array by a script function that returns a negative number when its first
// argument belongs in front. False means that nothing was sorted: the first argument isn't an
// array, the second can't be called, or there is no script engine.
bool ScriptingApi::Engine::sortWithFunction(const juce::var& array, const juce::var& function)
{
    auto* items = array.getArray();
    auto* jp = dynamic_cast<JavascriptProcessor*>(getScriptProcessor());
    auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr;

    if (items == nullptr || engine == nullptr ||
        dynamic_cast<WeakCallbackHolder::CallableObject*>(function.getObject()) == nullptr)
        return false;

    // One pair of slots serves all comparisons. NativeFunctionArgs only points at them, so they
    // must outlive each call, and keeping them outside the lambda ensures that.
    juce::var args[2];

    // Errors of the function leave the sort and reach the caller; the sort
    // works on a copy, so the array stays as it was.
    auto less = [&](const juce::var& a, const juce::var& b)
    {
        args[0] = a;
        args[1] = b;
        // The array is passed as the this object of the call. With a function that returns a - b,
        // the values 2 and 5 give -3, so 2 goes first.
        const auto order = engine->callFunctionObjectUnchecked(function, juce::var::NativeFunctionArgs(array, args, 2));
        // Clears the slots right after the call, so they don't keep the last two elements alive
        // longer than needed.
        args[0] = juce::var();
        args[1] = juce::var();
        // Zero and positive results both count as not less, so elements the function calls equal
        // aren't put before one another.
        return VarKind::toInt(order) < 0;
    };

    // The sort gets the array itself, not the var, and so changes what the script sees; items
    // stays valid because the caller's var holds a reference.
    RunaJavascriptEngine::RootObject::ArrayClass::sortBounded(*items, less);
    return true;
}

namespace engine_api_cpp
{
/** A copy for writing: doubles rounded to 8 decimal places (the JSON writer
    ignores its own limit). A container met again inside itself, and values
    deeper than any sane tree, are written as null instead of followed.
    path holds the containers from the root down. */
juce::var copyForJson(const juce::var& v, std::vector<const void*>& path)
{
    // The path grows by one for each container entered, so its size is the depth of v. With 129
    // containers above it, a value of any kind becomes null, which bounds the recursion and with
    // it the use of the stack.
    if (path.size() > 128)
        return {};

    if (v.isDouble())
    {
        const auto d = static_cast<double>(v);
        // 0.123456789 becomes 0.12345679. From 1e15 on, neighbouring doubles are at least 0.125
        // apart and rounding at the eighth place would gain nothing, so the value is kept.
        // Infinity and NaN fail the comparison and are kept as well.
        return std::abs(d) < 1.0e15 ? std::round(d * 1.0e8) / 1.0e8 : d;
    }

    const void* container = v.getArray() != nullptr ? static_cast<const void*>(v.getArray()) : v.getDynamicObject();

    // Numbers, text and objects that are neither an array nor a DynamicObject are passed on
    // without a copy.
    if (container == nullptr)
        return v;

    // Looks at the ancestors of v, not at everything seen so far. An object that stands twice side
    // by side is written twice; one that contains itself is written as null at the inner place.
    if (std::find(path.begin(), path.end(), container) != path.end())
        return {};

    juce::var result;
    // Must be entered before the children are copied, or a container that holds itself wouldn't be
    // found. The pop after the loop matches it, so siblings start with the same path.
    path.push_back(container);

    if (auto* items = v.getArray())
    {
        juce::Array<juce::var> copy;

        for (const auto& item : *items)
            copy.add(copyForJson(item, path));

        result = copy;
    }
    else
    {
        auto* copy = new juce::DynamicObject();
        // The var owns the new object before the recursion starts, so it is freed even if copying
        // a property throws.
        result = juce::var(copy);

        for (const auto& p : v.getDynamicObject()->getProperties())
            copy->setProperty(p.name, copyForJson(p.value, path));
    }

    path.pop_back();
    return result;
}
} // namespace engine_api_cpp

void ScriptingApi::Engine::dumpAsJSON(const juce::var& object, const juce::String& fileName)
{
    // A plain number or text isn't written: the call ends without touching a file.
    if (!object.isObject())
        return;

    std::vector<const void*> path;
    // Copying first leaves the script's object as it is. The false asks for one item per line and
    // not a single long line.
    const auto text = juce::JSON::toString(engine_api_cpp::copyForJson(object, path), false, 8);
    const auto file = getFileBelowUserPresets(fileName);

    // An empty File means that the name gave no place to write to. Otherwise the old content is
    // replaced, with plain line feeds on each platform instead of the JUCE default, so the same
    // object gives the same bytes everywhere.
    if (file != juce::File())
        file.replaceWithText(text, false, false, "\n");
}

juce::var ScriptingApi::Engine::getRegexMatches(const juce::String& text, const juce::String& pattern)
{
    // the 100,000th match ends the search and is not listed
    const auto found = RegexSearch::getAllMatchGroups(pattern, text, 99999);

    // As in matchesRegex, a search that had to stop early is an error for the script, not a
    // shorter list that would look whole.
    if (!found.complete)
        throw juce::String(RegexSearch::limitMessage);

    const auto& groups = found.value;

    // No match gives void and not an empty array, so a script can test the result directly but
    // must do so before it reads a length.
    if (groups.isEmpty())
        return {};

    juce::Array<juce::var> list;

    for (const auto& g : groups)
        list.add(g);

    return list;
}

juce::String ScriptingApi::Engine::getTempoName(int tempoIndex) const
{
    // The methods here that read from TempoSyncer call initTempoData first, so they work in
    // whatever order a script calls them. Keep this line ahead of the lookup.
    TempoSyncer::initTempoData();
    return TempoSyncer::getTempoName(tempoIndex);
}

double ScriptingApi::Engine::getMilliSecondsForTempo(int tempoIndex) const
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    const double bpm = mc != nullptr ? mc->getBpm() : 0.0;

    TempoSyncer::initTempoData();
    // Uses the same 120 bpm fallback as getHostBpm, so the time matches the tempo a script reads
    // there.
    return TempoSyncer::getTempoInMilliSeconds(bpm > 0.0 ? bpm : 120.0, tempoIndex);
}

// The rate of the root chain, and the base of the sample conversions in this class. The -1 for a
// missing root and the value of an unprepared one take the same way out, so callers get a positive
// number and may divide by it.
double ScriptingApi::Engine::getMasterSampleRate() const
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;
    const double sr = root != nullptr ? root->getSampleRate() : -1.0;

    // an unprepared chain has no rate yet
    return sr > 0.0 ? sr : 44100.0;
}

double ScriptingApi::Engine::getSamplesPerQuarter(double bpm) const
{
    // The single place where a tempo becomes a length in samples. The conversions with and without
    // a given tempo end up here, so they agree with each other.
    TempoSyncer::initTempoData();
    return TempoSyncer::getTempoInSamples(bpm, getMasterSampleRate(), TempoSyncer::QuarterIndex);
}

double ScriptingApi::Engine::getSamplesForQuarterBeatsWithTempo(double quarterBeats, double bpm) const
{
    return quarterBeats * getSamplesPerQuarter(bpm);
}

// The inverse of getSamplesForQuarterBeatsWithTempo at the same tempo: with 22050 samples to a
// quarter, 11025 samples are 0.5 quarters.
double ScriptingApi::Engine::getQuarterBeatsForSamplesWithTempo(double samples, double bpm) const
{
    return samples / getSamplesPerQuarter(bpm);
}

double ScriptingApi::Engine::getQuarterBeatsForMilliSecondsWithTempo(double milliSeconds, double bpm) const
{
    // First milliseconds to samples, then samples to quarters. 500 ms at 44100 Hz are 22050
    // samples, which is 1.0 at 22050 samples to a quarter.
    return getMasterSampleRate() * (milliSeconds / 1000.0) / getSamplesPerQuarter(bpm);
}

double ScriptingApi::Engine::getMilliSecondsForQuarterBeatsWithTempo(double quarterBeats, double bpm) const
{
    // The same steps backwards: quarters to samples, to seconds, to milliseconds. Both methods
    // take the rate from getMasterSampleRate, as does getSamplesPerQuarter, so its value doesn't
    // upset the round trip.
    return quarterBeats * getSamplesPerQuarter(bpm) / getMasterSampleRate() * 1000.0;
}

juce::String ScriptingApi::Engine::getDeviceType() const
{
    return MainController::getDeviceTypeName(-1);
}

juce::var ScriptingApi::Engine::getDeviceResolution() const
{
    const auto b = MainController::getDefaultDeviceBounds();
    // Scripts read this by position: x, y, width, height. The order is part of the interface and
    // must stay.
    juce::Array<juce::var> result{b.getX(), b.getY(), b.getWidth(), b.getHeight()};
    return result;
}

} // namespace runa
