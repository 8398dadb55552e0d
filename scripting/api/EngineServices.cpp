// The Engine methods of presets, settings, macros and keys, compressed JSON,
// overlay messages and dialogs, undo, offline rendering and buffer preview.

#include "scripting/api/Engine.h"

#include "core/compression/ZCompressor.h"
#include "core/gui/CustomKeyboardState.h"
#include "core/objects/DelayedFunctionCaller.h"
#include "core/platform/Platform.h"
#include "core/util/MemoryBlockText.h"
#include "frontend/AudioRendererBase.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MacroSettings.h"
#include "frontend/MainController.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "frontend/SampleManager.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Chain.h"
#include "modules/core/Processor.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/dsp/VariantBuffer.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "modules/synth/WavetableSynth.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"
#include "resources/pools/SharedPoolBase.h"
#include "resources/presets/ModuleStateManager.h"
#include "resources/presets/UserPresetHelpers.h"
#include "resources/settings/GlobalSettingManager.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/api/ScriptingMessageHolder.h"
#include "scripting/interpreter/JsonReader.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/interpreter/VarGraph.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

namespace runa
{

namespace engine_services_cpp
{

// texts stored in presets are outside data: bounded before they are read
constexpr size_t MaximumJsonBytes = 64 * 1024 * 1024;
// Deepest nesting parseJsonValue() accepts. It is measured on the raw text, so a deeper document
// is refused before the parser sees it.
constexpr int MaximumJsonDepth = 512;

/** Error texts of argument errors: composed, shown nowhere. */
void inertReport(const juce::String& text)
{
    juce::ignoreUnused(text);
}

// Guards websiteLauncher: setWebsiteLauncher() writes it and launchWebsite() copies it, possibly
// on different threads.
std::mutex launcherLock;
// Empty by default, which makes launchWebsite() fall back to Platform::openUrl().
ScriptingApi::Engine::WebsiteLauncher websiteLauncher;

// Copies the launcher under the lock but calls it after the lock is released. std::mutex is not
// recursive, so a launcher that itself called setWebsiteLauncher() would otherwise block on its
// own thread.
void launchWebsite(const juce::String& address)
{
    ScriptingApi::Engine::WebsiteLauncher launcher;

    {
        const std::lock_guard<std::mutex> sl(launcherLock);
        launcher = websiteLauncher;
    }

    if (launcher)
        launcher(address);
    else
        Platform::openUrl(address);
}

// The scheme is lowered first, so "HTTPS" counts like "https". Any other scheme fails, and so does
// an address without a domain.
bool isHttpAddress(const juce::String& address)
{
    const juce::URL url(address);
    const auto scheme = url.getScheme().toLowerCase();
    return url.isWellFormed() && (scheme == "http" || scheme == "https") && url.getDomain().isNotEmpty();
}

/** Reads any JSON value: objects and arrays as they are, other values
    through a surrounding array. */
juce::Result parseJsonValue(const juce::String& text, juce::var& result)
{
    // Must come before the parse: the depth bound is there to keep an over-deep text away from the
    // parser.
    if (JsonReader::nestsDeeperThan(text, MaximumJsonDepth))
        return juce::Result::fail("JSON nests too deep");

    juce::var wrapped;
    // The brackets turn a bare value into an array the reader can take: the text 5 becomes an
    // array holding 5. The line feed puts the closing bracket on its own line, apart from whatever
    // ends the text.
    const auto r = JsonReader::parse("[" + text + "\n]", wrapped, JsonReader::Nesting::boundedByStack,
                                     JsonReader::Names::unbounded);

    if (r.failed())
        return r;

    // Exactly one item is required. The text "1, 2" parses as an array of two and an empty text as
    // an array of none; neither counts as a value, and result stays untouched.
    if (auto* items = wrapped.getArray(); items != nullptr && items->size() == 1)
    {
        result = items->getReference(0);
        return juce::Result::ok();
    }

    return juce::Result::fail("Not a single JSON value");
}

} // namespace engine_services_cpp

//==============================================================================
/** Renders script message holders offline and reports to a script function
    (the "channels", "finished" and "progress" of an object). */
class ScriptingApi::Engine::AudioRenderer : public AudioRendererBase
{
public:
    // Takes the events out of the message holders in list order and leaves out items of any other
    // kind; a value that is no array gives a render without events. prepareRender() comes last,
    // once the event list and the callback are complete.
    AudioRenderer(ProcessorWithScriptingContent* p, MainController* mc, const juce::var& eventList,
                  const juce::var& finishCallback)
        : AudioRendererBase(mc), callback(p, finishCallback, 1)
    {
        callback.retainFunction();
        callback.setHighPriority(true);

        if (auto* items = eventList.getArray())
            for (const auto& item : *items)
                if (auto* holder = dynamic_cast<ScriptingObjects::ScriptingMessageHolder*>(item.getObject()))
                    addEvent(holder->getEvent());

        prepareRender();
    }

    // Stops the render here and not later, because callback and this class's reportProgress() are
    // gone once this destructor has finished; a report arriving after that would have no function
    // to reach.
    ~AudioRenderer() override { stopRendering(); }

    // Builds a new report object on every call, so a script may keep one report without the next
    // overwriting it. Without a function to call, nothing is built.
    void reportProgress(bool finished, double progress) override
    {
        if (!callback)
            return;

        auto* o = new juce::DynamicObject();
        // The var takes a reference to the object and so owns it until the end of the method; the
        // raw pointer is used only to fill in the properties.
        juce::var report(o);
        juce::Array<juce::var> channelList;

        for (auto* c : getChannels())
            channelList.add(juce::var(c));

        o->setProperty("channels", channelList);
        o->setProperty("finished", finished);
        o->setProperty("progress", progress);
        callback.call(&report, 1);
    }

private:
    WeakCallbackHolder callback;
};

//==============================================================================
/** Plays script buffers through the controller's preview and tells a script
    function the position while it plays and (false, 1) once it ended. */
class ScriptingApi::Engine::PreviewHandler : public MainController::BufferPreviewListener,
                                             public ControlledObject,
                                             private juce::Timer
{
public:
    // Everything one playback needs. playBuffer() fills it, play() takes it over, and it then
    // stays the current job until the next playback replaces it.
    struct Job
    {
        // The function takes two arguments: whether the preview is playing, and its position from
        // 0 to 1.
        Job(ProcessorWithScriptingContent* p, const juce::var& f) : callback(p, f, 2) { callback.retainFunction(); }

        // References to the script's own buffers, not copies; play() copies their samples into the
        // buffer it hands to the controller.
        juce::ReferenceCountedArray<juce::VariantBuffer> channels;
        // Length of the first channel, which play() applies to all channels and timerCallback()
        // divides by.
        int numSamples = 0;
        double sampleRate = 0.0;
        WeakCallbackHolder callback;
    };

    // Registers this object as a preview listener; the destructor takes it off again, so the
    // controller keeps no pointer to a deleted handler.
    explicit PreviewHandler(MainController* mc) : ControlledObject(mc) { mc->addPreviewListener(this); }

    // The timer stops first, so no tick starts while the rest is torn down. The controller is
    // checked because the handler may still exist when there is none to deregister from.
    ~PreviewHandler() override
    {
        stopTimer();

        if (auto* mc = getMainController())
            mc->removePreviewListener(this);
    }

    // Replaces whatever is playing with the given job: stops the old preview, lays the channels
    // out in one buffer, makes the job current, starts the preview and then the position timer.
    void play(std::unique_ptr<Job> job)
    {
        auto* mc = getMainController();
        // Runs while the old job is still current, so an end reported during this call goes to the
        // old job's function and not to the new one's.
        mc->stopBufferToPlay();

        // An empty job therefore just stops the running preview; currentJob keeps its old value.
        // It also guarantees that a current job has numSamples above 0.
        if (job->channels.isEmpty() || job->numSamples <= 0)
            return;

        // At least two output channels. With a single source channel, output channel 1 reads
        // source jmin(1, 0) = 0, so mono sounds on both sides.
        const int numChannels = juce::jmax(2, job->channels.size());
        juce::AudioSampleBuffer data(numChannels, job->numSamples);

        for (int c = 0; c < numChannels; ++c)
        {
            auto source = job->channels[juce::jmin(c, job->channels.size() - 1)];
            // Channels may differ in length. With numSamples 1000 and a channel of 600, 600
            // samples are copied and the last 400 stay silent; a channel of 1500 is cut at 1000.
            const int n = juce::jmin(job->numSamples, source->getNumSamples());
            // Needed because a new AudioSampleBuffer does not clear its memory; a short channel
            // would otherwise end in noise.
            data.clear(c, 0, job->numSamples);
            data.copyFrom(c, 0, source->getReadPointer(), n);
        }

        {
            // The lock covers just the exchange. The job has to be current before the preview
            // starts, since the listener and the timer read currentJob.
            const juce::ScopedLock sl(jobLock);
            currentJob = std::move(job);
        }

        // The rate is read back through currentSampleRate() because job is already empty after the
        // move above.
        mc->setBufferToPlay(data, currentSampleRate());
        // Starts the 50 ms timer from the message thread, whichever thread called play(). The weak
        // reference covers a handler deleted before the message arrives: the cast then yields null
        // and nothing starts.
        juce::MessageManager::callAsync(
            [weak = juce::WeakReference<BufferPreviewListener>(this)]
            {
                if (auto* h = dynamic_cast<PreviewHandler*>(weak.get()))
                    h->startTimer(50);
            });
    }

    // Start notifications are ignored, as the timer reports the running position. At the end the
    // timer is stopped before the final (false, 1.0), which is sent even when the preview was
    // stopped early.
    void previewStateChanged(bool isPlaying, const juce::AudioSampleBuffer&) override
    {
        if (isPlaying)
            return;

        stopTimer();
        const juce::ScopedLock sl(jobLock);

        if (currentJob != nullptr && currentJob->callback)
        {
            const juce::var args[] = {false, 1.0};
            currentJob->callback.call(args, 2);
        }
    }

private:
    // Falls back to 44100 while no job has been set. The lock is taken here, so callers need not
    // hold it; juce::CriticalSection is re-entrant should they do so.
    double currentSampleRate() const
    {
        const juce::ScopedLock sl(jobLock);
        return currentJob != nullptr ? currentJob->sampleRate : 44100.0;
    }

    // Reports the position as a fraction of the length every 50 ms: 22050 of 88200 samples gives
    // 0.25. A negative position means there is nothing to report.
    void timerCallback() override
    {
        auto* mc = getMainController();
        const juce::ScopedLock sl(jobLock);

        if (currentJob == nullptr || mc->getPreviewBufferPosition() < 0)
            return;

        // The division relies on play(), which refuses jobs with numSamples of 0 or less before
        // they can become current.
        const juce::var args[] = {true, static_cast<double>(mc->getPreviewBufferPosition()) /
                                            static_cast<double>(currentJob->numSamples)};
        currentJob->callback.call(args, 2);
    }

    // Guards currentJob, which play(), the timer and the preview listener call all use.
    juce::CriticalSection jobLock;
    // Null until the first playback. It is kept after the preview ends, until play() puts the next
    // job in its place.
    std::unique_ptr<Job> currentJob;
};

//==============================================================================
namespace engine_services_cpp
{

// The script-facing side of the methods. Each registered function takes the API object and one
// juce::var per script argument and returns a var; those without a result return undefined.
// Without a controller they do nothing or return a neutral value instead of raising an error.
struct Wrapper
{
    using E = ScriptingApi::Engine;

    // An unchecked cast: the object must be an Engine, which holds because addServiceFunctions()
    // registers these functions on the Engine itself.
    static E& self(ApiClass* o) { return *static_cast<E*>(o); }

    // Null when there is no script processor or it has no controller, so callers test the result
    // before using it.
    static MainController* controller(ApiClass* o)
    {
        auto* sp = self(o).getScriptProcessor();
        return sp != nullptr ? sp->getMainController() : nullptr;
    }

    //==========================================================================
    // User presets

    static juce::var loadUserPreset(ApiClass* o, juce::var fileOrName)
    {
        auto* mc = controller(o);

        if (mc == nullptr)
            return juce::var::undefined();

        // The name follows the rules of getUserPresetFile(). A value that is neither text nor a
        // file object gives an empty file, which fails the existence test below.
        const auto f = E::getUserPresetFile(fileOrName);

        // The kill-state handler must be active, even when the file exists; until then the request
        // is dropped and not repeated later.
        if (!mc->getKillStateHandler().isActive())
            inertReport("Do not load user presets at startup.");
        else if (f.existsAsFile())
            mc->getUserPresetHandler().loadUserPreset(f, true);
        else
            inertReport("User preset " + f.getFullPathName() + " doesn't exist");

        return juce::var::undefined();
    }

    // Lists the presets of all subfolders as paths relative to the preset folder, with forward
    // slashes on every platform. Dropping 7 characters removes ".preset": "Bass\Deep.preset"
    // becomes "Bass/Deep". loadUserPreset() accepts that form, as getUserPresetFile() puts the
    // extension back on.
    static juce::var getUserPresetList(ApiClass*)
    {
        const auto folder = FrontendHandler::getUserPresetDirectory();
        juce::Array<juce::var> list;

        for (const auto& f : folder.findChildFiles(juce::File::findFiles, true, "*.preset"))
            list.add(f.getRelativePathFrom(folder).replaceCharacter('\\', '/').dropLastCharacters(7));

        return list;
    }

    // The bare file name without its folder, so "Bass/Deep" in getUserPresetList() appears here as
    // "Deep". Empty without a controller.
    static juce::var getCurrentUserPresetName(ApiClass* o)
    {
        auto* mc = controller(o);
        return mc != nullptr ? mc->getUserPresetHandler().getCurrentlyLoadedFile().getFileNameWithoutExtension()
                             : juce::String();
    }

    // Shared by the next and previous functions. A true stayInDirectory is passed on to keep the
    // step within the current folder.
    static void step(ApiClass* o, bool forward, const juce::var& stayInDirectory)
    {
        if (auto* mc = controller(o))
            mc->getUserPresetHandler().stepUserPreset(forward, static_cast<bool>(stayInDirectory));
    }

    static juce::var loadNextUserPreset(ApiClass* o, juce::var stay)
    {
        step(o, true, stay);
        return juce::var::undefined();
    }

    static juce::var loadPreviousUserPreset(ApiClass* o, juce::var stay)
    {
        step(o, false, stay);
        return juce::var::undefined();
    }

    // Hands over the complete list, with each entry turned into text. A value that is no array
    // changes nothing, while an empty array sets an empty list.
    static juce::var setUserPresetTagList(ApiClass* o, juce::var tags)
    {
        auto* mc = controller(o);

        if (mc == nullptr || !tags.isArray())
            return juce::var::undefined();

        juce::StringArray list;

        for (const auto& t : *tags.getArray())
            list.add(t.toString());

        mc->getUserPresetHandler().setTagList(list);
        return juce::var::undefined();
    }

    // Adds a module to the state saved with user presets. The description is either the module's
    // ID as text or an object with an "ID" property; an empty text clears the list of modules
    // instead.
    static juce::var addModuleStateToUserPreset(ApiClass* o, juce::var description)
    {
        auto* mc = controller(o);

        if (mc == nullptr)
            return juce::var::undefined();

        auto& manager = mc->getModuleStateManager();
        const auto id = description.isString() ? description.toString() : description["ID"].toString();

        // Only an empty text clears the list. An object without an ID must not, so the two cases
        // are told apart here.
        if (description.isString() && id.isEmpty())
        {
            manager.clearModules();
            return juce::var::undefined();
        }

        if (id.isEmpty())
            inertReport("Invalid ID");

        Processor* module = nullptr;

        // Takes the first processor in the tree with this ID; module stays null when none matches
        // or the ID is empty.
        if (auto* root = mc->getMainSynthChain(); root != nullptr && id.isNotEmpty())
        {
            ProcessorIterator<Processor> it(root);

            while (auto* p = it.getNextProcessor())
                if (p->getId() == id)
                {
                    module = p;
                    break;
                }
        }

        if (module == nullptr)
            inertReport("Can't find processor " + id);
        else
        {
            ProcessorIterator<Processor> it(module);

            while (auto* p = it.getNextProcessor())
            {
                // A module with a chain below it is refused, and the call ends before anything is
                // added. The module itself is left out of the test, since it may be a chain.
                if (p != module && dynamic_cast<Chain*>(p) != nullptr)
                {
                    inertReport("Can't store modules with child modules");
                    return juce::var::undefined();
                }
            }
        }

        // Looked up before addModule(), because afterwards the ID could be in the list either way
        // and a new entry could not be told from a replaced one.
        bool replaced = false;

        for (int i = 0; i < manager.getNumModules(); ++i)
            replaced = replaced || manager.getModule(i)->getId() == id;

        // The description goes along with the module, so the manager also receives the other
        // properties of an object. module is null when the search found nothing.
        manager.addModule(description, module);

        if (!replaced)
            inertReport("Added " + id + " to user preset system");

        return juce::var::undefined();
    }

    // Returns whether the handler accepted the name; false without a controller.
    static juce::var setCurrentExpansion(ApiClass* o, juce::var name)
    {
        auto* mc = controller(o);
        return mc != nullptr && mc->getExpansionHandler().setCurrentExpansion(name.toString());
    }

    //==========================================================================
    // Macros, MIDI learn, keys

    static MacroControlBroadcaster* macros(ApiClass* o)
    {
        auto* mc = controller(o);
        return mc != nullptr ? mc->getMainSynthChain() : nullptr;
    }

    // Scripts count macros from 1 to 8 and the broadcaster from 0 to 7, so index 3 reads slot 2.
    // An index outside the range gives the text "Undefined", whereas a valid one without data
    // gives an empty text.
    static juce::var getMacroName(ApiClass* o, juce::var indexValue)
    {
        const int index = VarKind::toInt(indexValue);
        auto* m = macros(o);

        if (index < 1 || index > 8)
        {
            inertReport("Illegal Macro Index");
            return "Undefined";
        }

        auto* data = m != nullptr ? m->getMacroControlData(index - 1) : nullptr;
        return data != nullptr ? data->getName() : juce::String();
    }

    static juce::var setFrontendMacros(ApiClass* o, juce::var names)
    {
        auto* mc = controller(o);

        if (mc == nullptr)
            return juce::var::undefined();

        auto* list = names.getArray();
        // A non-empty array switches the front-end macros on; an empty array or any other value
        // switches them off. This happens before the type check, so a wrong type still turns them
        // off.
        mc->getMacroSettings().setFrontEndMacrosEnabled(list != nullptr && !list->isEmpty());

        if (list == nullptr)
        {
            inertReport("Expected an Array of Strings");
            return juce::var::undefined();
        }

        // All eight slots are written. ["Cut", "Res"] names slots 0 and 1 and empties slots 2 to
        // 7, and an empty array empties them all.
        if (auto* m = macros(o))
            for (int i = 0; i < 8; ++i)
                if (auto* data = m->getMacroControlData(i))
                    data->setName(i < list->size() ? list->getReference(i).toString() : juce::String());

        return juce::var::undefined();
    }

    // Returns the index of the first assignment with this controller number, or -1, not a truth
    // value: 0 is a match, so scripts have to compare with -1.
    static juce::var isControllerUsedByAutomation(ApiClass* o, juce::var number)
    {
        auto* mc = controller(o);
        auto* handler = mc != nullptr ? mc->getMidiAutomationHandler() : nullptr;

        if (handler == nullptr)
            return -1;

        const int wanted = VarKind::toInt(number);

        for (int i = 0; i < handler->getNumAssignments(); ++i)
            if (handler->getDataFromIndex(i).ccNumber == wanted)
                return i;

        return -1;
    }

    // False when there is no controller or no automation handler.
    static juce::var isMpeEnabled(ApiClass* o)
    {
        auto* mc = controller(o);
        auto* handler = mc != nullptr ? mc->getMidiAutomationHandler() : nullptr;
        return handler != nullptr && handler->getMPEData().isMpeEnabled();
    }

    static juce::var allNotesOff(ApiClass* o)
    {
        if (auto* mc = controller(o))
            mc->allNotesOff();

        return juce::var::undefined();
    }

    // The colour is read as 64 bits because an opaque ARGB value does not fit a signed 32-bit int:
    // 0xFFFF0000 is 4294901760, above 2147483647. The cast then keeps the low 32 bits.
    static juce::var setKeyColour(ApiClass* o, juce::var key, juce::var colour)
    {
        if (auto* mc = controller(o))
            mc->setKeyboardColour(VarKind::toInt(key),
                                  juce::Colour(static_cast<juce::uint32>(VarKind::toInt64(colour))));

        return juce::var::undefined();
    }

    static juce::var setLowestKeyToDisplay(ApiClass* o, juce::var key)
    {
        if (auto* mc = controller(o))
            mc->setLowestKeyToDisplay(VarKind::toInt(key));

        return juce::var::undefined();
    }

    //==========================================================================
    // Samples and settings

    /** Stops audio and reloads the sample map of every sampler on the loading thread. */
    static void reloadSampleMaps(MainController* mc)
    {
        // Captures nothing: the root arrives as an argument when the function runs later on the
        // loading thread.
        auto reload = [](Processor* root)
        {
            ProcessorIterator<ModulatorSampler> it(root);

            while (auto* s = it.getNextProcessor())
                s->reloadSampleMap();

            return SafeFunctionCall::done;
        };

        if (auto* root = mc->getMainSynthChain())
            mc->getKillStateHandler().killVoicesAndCall(root, reload, ThreadRole::SampleLoadingThread);
    }

    // Setting the value the pool already has does nothing, which spares scripts that set it on
    // every start a full reload. On a change the pool is switched first, so that the maps reload
    // under the new setting.
    static juce::var setAllowDuplicateSamples(ApiClass* o, juce::var shouldAllow)
    {
        auto* mc = controller(o);
        auto* pools = mc != nullptr ? mc->getSampleManager().getProjectHandler().getPoolCollection() : nullptr;
        auto* pool = pools != nullptr ? pools->getSamplerSoundPool() : nullptr;

        if (pool != nullptr && pool->isAllowingDuplicateSamples() != static_cast<bool>(shouldAllow))
        {
            pool->setAllowDuplicateSamples(shouldAllow);
            reloadSampleMaps(mc);
        }

        return juce::var::undefined();
    }

    // The sample references are checked during this call, before the reload is handed to the
    // loading thread.
    static juce::var reloadAllSamples(ApiClass* o)
    {
        if (auto* mc = controller(o))
        {
            mc->getSampleManager().getProjectHandler().checkAllSampleReferences();
            reloadSampleMaps(mc);
        }

        return juce::var::undefined();
    }

    static juce::var getPreloadProgress(ApiClass* o)
    {
        auto* mc = controller(o);
        return mc != nullptr ? mc->getSampleManager().getLoadingProgress() : 0.0;
    }

    static juce::var getPreloadMessage(ApiClass* o)
    {
        auto* mc = controller(o);
        return mc != nullptr ? mc->getSampleManager().getLoadingMessage() : juce::String();
    }

    // Returns the pool's references in text form, the form from which
    // loadAudioFileIntoBufferArray() builds its reference.
    static juce::var loadAudioFilesIntoPool(ApiClass* o)
    {
        juce::Array<juce::var> list;

        if (auto* mc = controller(o))
            for (const auto& r :
                 mc->getExpansionHandler().getProjectPoolCollection().getAudioFilePool().collectReferences(true))
                list.add(r.getReferenceString());

        return list;
    }

    // Returns one buffer per channel, each with the file's full length, or undefined when the
    // reference is invalid or cannot be loaded.
    static juce::var loadAudioFileIntoBufferArray(ApiClass* o, juce::var reference)
    {
        auto* mc = controller(o);
        const auto text = reference.toString();
        const PoolReference ref(mc, text, FileHandlerBase::AudioFiles);

        if (mc != nullptr && ref.isValid())
        {
            // Kept in a local variable until the copying is done, because data points into the
            // pool entry.
            const auto item = mc->getExpansionHandler().loadAudioFileReference(ref);

            // copies: a weakly cached entry may leave the pool while the
            // script still holds its buffers
            if (auto* data = item ? item.getData() : nullptr)
            {
                juce::Array<juce::var> channels;

                for (int c = 0; c < data->getNumChannels(); ++c)
                {
                    auto* b = new juce::VariantBuffer(data->getNumSamples());
                    juce::FloatVectorOperations::copy(b->getWritePointer(), data->getReadPointer(c),
                                                      data->getNumSamples());
                    channels.add(juce::var(b));
                }

                return channels;
            }
        }

        inertReport("Can't load audio file " + text);
        return juce::var::undefined();
    }

    // Asks the first wavetable synthesiser found in the tree; further ones are not looked at.
    // Undefined without one, as opposed to an empty array from a synthesiser without wavetables.
    static juce::var getWavetableList(ApiClass* o)
    {
        auto* mc = controller(o);

        if (auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr)
        {
            ProcessorIterator<WavetableSynth> it(root);

            if (auto* synth = it.getNextProcessor())
            {
                juce::Array<juce::var> names;

                for (const auto& name : synth->getWavetableList())
                    names.add(name);

                return names;
            }
        }

        inertReport("You need at least one Wavetable synthesiser in your signal chain for this method");
        return juce::var::undefined();
    }

    // The scale factor belongs to GlobalSettingManager, which the controller may also be. The cast
    // gives null when it is not, or when there is no controller, and the level then reads as 1.0.
    static juce::var getZoomLevel(ApiClass* o)
    {
        inertReport(E::logSettingWarning("getZoomLevel"));
        auto* gm = dynamic_cast<GlobalSettingManager*>(controller(o));
        return gm != nullptr ? static_cast<double>(gm->getGlobalScaleFactor()) : 1.0;
    }

    // Limited to 0.25..2.0, so a request for 3.0 sets 2.0. Listeners are notified asynchronously,
    // after the call has returned.
    static juce::var setZoomLevel(ApiClass* o, juce::var level)
    {
        inertReport(E::logSettingWarning("setZoomLevel"));

        if (auto* gm = dynamic_cast<GlobalSettingManager*>(controller(o)))
            gm->setGlobalScaleFactor(juce::jlimit(0.25, 2.0, static_cast<double>(level)), juce::sendNotificationAsync);

        return juce::var::undefined();
    }

    static juce::var setDiskMode(ApiClass* o, juce::var mode)
    {
        inertReport(E::logSettingWarning("setDiskMode"));

        if (auto* mc = controller(o))
            mc->getSampleManager().setDiskMode(VarKind::toInt(mode));

        return juce::var::undefined();
    }

    //==========================================================================
    // JSON

    static juce::var compressJSON(ApiClass*, juce::var value) { return E::compressJSON(value); }

    // The error text stays empty on success; the script learns of a failure only through the
    // undefined result.
    static juce::var uncompressJSON(ApiClass*, juce::var text)
    {
        juce::String error;
        auto result = E::uncompressJSON(text.toString(), &error);
        inertReport(error);
        return result;
    }

    static juce::var loadFromJSON(ApiClass*, juce::var fileName) { return E::loadFromJSON(fileName.toString()); }

    //==========================================================================
    // Messages and dialogs

    static juce::var showErrorMessage(ApiClass* o, juce::var message, juce::var isCritical)
    {
        if (auto* mc = controller(o))
            mc->sendOverlayMessage(static_cast<bool>(isCritical) ? OverlayMessageBroadcaster::CriticalCustomErrorMessage
                                                                 : OverlayMessageBroadcaster::CustomErrorMessage,
                                   message.toString());

        return juce::var::undefined();
    }

    static juce::var showMessage(ApiClass* o, juce::var message)
    {
        if (auto* mc = controller(o))
            mc->sendOverlayMessage(OverlayMessageBroadcaster::CustomInformation, message.toString());

        return juce::var::undefined();
    }

    static juce::var openWebsite(ApiClass*, juce::var address)
    {
        const auto text = address.toString();

        // only web addresses: a script must not start other programs
        if (!isHttpAddress(text))
        {
            inertReport("not a valid URL");
            return juce::var::undefined();
        }

        // Launches 300 ms later, so the text is captured by value: address no longer exists by
        // then. launchWebsite() reads the launcher at that moment, so one set in the meantime is
        // used.
        new DelayedFunctionCaller([text] { launchWebsite(text); }, 300);
        return juce::var::undefined();
    }

    static juce::var clearUndoHistory(ApiClass* o)
    {
        auto* mc = controller(o);

        if (mc == nullptr)
            return juce::var::undefined();

        auto* um = mc->getControlUndoManager();

        // While an undo or redo runs, the action being performed is part of the history, and
        // clearing would delete it in the middle of its work. The request is dropped, not
        // postponed.
        if (um->isPerformingUndoRedo())
            inertReport("You can't clear the undo history while performing an undoable operation");
        else
            um->clearUndoHistory();

        return juce::var::undefined();
    }

    static juce::var renderAudio(ApiClass* o, juce::var events, juce::var f)
    {
        self(o).renderAudio(events, f);
        return juce::var::undefined();
    }

    // A rate of 0 or less is passed on as it is; Engine::playBuffer() replaces it with the master
    // chain's rate.
    static juce::var playBuffer(ApiClass* o, juce::var data, juce::var f, juce::var rate)
    {
        self(o).playBuffer(data, f, static_cast<double>(rate));
        return juce::var::undefined();
    }
};

} // namespace engine_services_cpp

// Binds each script name to its wrapper function. The names are what scripts call, so changing one
// breaks the scripts that use it; the var parameters after the ApiClass pointer are the script's
// arguments in order.
void ScriptingApi::Engine::addServiceFunctions()
{
    using W = engine_services_cpp::Wrapper;

    addFunction(RUNA_API_NAME("loadUserPreset"), W::loadUserPreset);
    addFunction(RUNA_API_NAME("getUserPresetList"), W::getUserPresetList);
    addFunction(RUNA_API_NAME("getCurrentUserPresetName"), W::getCurrentUserPresetName);
    addFunction(RUNA_API_NAME("loadNextUserPreset"), W::loadNextUserPreset);
    addFunction(RUNA_API_NAME("loadPreviousUserPreset"), W::loadPreviousUserPreset);
    addFunction(RUNA_API_NAME("setUserPresetTagList"), W::setUserPresetTagList);
    addFunction(RUNA_API_NAME("addModuleStateToUserPreset"), W::addModuleStateToUserPreset);
    addFunction(RUNA_API_NAME("setCurrentExpansion"), W::setCurrentExpansion);
    addFunction(RUNA_API_NAME("getMacroName"), W::getMacroName);
    addFunction(RUNA_API_NAME("setFrontendMacros"), W::setFrontendMacros);
    addFunction(RUNA_API_NAME("isControllerUsedByAutomation"), W::isControllerUsedByAutomation);
    addFunction(RUNA_API_NAME("isMpeEnabled"), W::isMpeEnabled);
    addFunction(RUNA_API_NAME("allNotesOff"), W::allNotesOff);
    addFunction(RUNA_API_NAME("setKeyColour"), W::setKeyColour);
    addFunction(RUNA_API_NAME("setLowestKeyToDisplay"), W::setLowestKeyToDisplay);
    addFunction(RUNA_API_NAME("setAllowDuplicateSamples"), W::setAllowDuplicateSamples);
    addFunction(RUNA_API_NAME("reloadAllSamples"), W::reloadAllSamples);
    addFunction(RUNA_API_NAME("getPreloadProgress"), W::getPreloadProgress);
    addFunction(RUNA_API_NAME("getPreloadMessage"), W::getPreloadMessage);
    addFunction(RUNA_API_NAME("loadAudioFilesIntoPool"), W::loadAudioFilesIntoPool);
    addFunction(RUNA_API_NAME("loadAudioFileIntoBufferArray"), W::loadAudioFileIntoBufferArray);
    addFunction(RUNA_API_NAME("getWavetableList"), W::getWavetableList);
    addFunction(RUNA_API_NAME("getZoomLevel"), W::getZoomLevel);
    addFunction(RUNA_API_NAME("setZoomLevel"), W::setZoomLevel);
    addFunction(RUNA_API_NAME("setDiskMode"), W::setDiskMode);
    addFunction(RUNA_API_NAME("compressJSON"), W::compressJSON);
    addFunction(RUNA_API_NAME("uncompressJSON"), W::uncompressJSON);
    addFunction(RUNA_API_NAME("loadFromJSON"), W::loadFromJSON);
    addFunction(RUNA_API_NAME("showErrorMessage"), W::showErrorMessage);
    addFunction(RUNA_API_NAME("showMessage"), W::showMessage);
    addFunction(RUNA_API_NAME("openWebsite"), W::openWebsite);
    addFunction(RUNA_API_NAME("clearUndoHistory"), W::clearUndoHistory);
    addFunction(RUNA_API_NAME("renderAudio"), W::renderAudio);
    addFunction(RUNA_API_NAME("playBuffer"), W::playBuffer);
}

//==============================================================================
juce::File ScriptingApi::Engine::getFileBelowUserPresets(const juce::String& name)
{
    // The folder rule below applies to relative names only. File objects arrive here as full paths
    // and so pass through unchanged.
    if (juce::File::isAbsolutePath(name))
        return juce::File(name);

    const auto folder = FrontendHandler::getUserPresetDirectory();

    // relative names stay inside the folder
    if (name.isEmpty() || name.startsWithChar('/') || name.startsWithChar('\\'))
        return {};

    // The check is made on the resolved file, not on the text, because ".." may appear anywhere in
    // a name: "A/../B" stays inside the folder, "../B" does not and gives an empty file.
    const auto f = Platform::getChildFile(folder, name);
    return Platform::isBelow(f, folder) ? f : juce::File();
}

// A file object contributes its full path and a text is taken as it is; any other value leaves the
// name empty, which ends in an empty file.
juce::File ScriptingApi::Engine::getUserPresetFile(const juce::var& nameOrFile)
{
    juce::String name;

    if (auto* sf = dynamic_cast<ScriptingObjects::ScriptFile*>(nameOrFile.getObject()))
        name = sf->getFile().getFullPathName();
    else if (nameOrFile.isString())
        name = nameOrFile.toString();

    auto f = getFileBelowUserPresets(name);

    // The extension is appended, not exchanged, because a preset name may contain a dot: "Pad 1.5"
    // has the extension ".5" and becomes "Pad 1.5.preset". Absolute paths keep their name, and an
    // empty file stays empty so that callers can recognise it.
    if (f != juce::File() && !juce::File::isAbsolutePath(name) && f.getFileExtension() != ".preset")
        f = f.getSiblingFile(f.getFileName() + ".preset");

    return f;
}

void ScriptingApi::Engine::saveUserPreset(const juce::var& presetName)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    // A file object takes the direct route and returns here; names go through the delayed save of
    // the preset handler below.
    if (auto* sf = dynamic_cast<ScriptingObjects::ScriptFile*>(presetName.getObject()))
    {
        UserPresetHelpers::saveUserPreset(mc->getMainSynthChain(), sf->getFile().getFullPathName(),
                                          juce::sendNotification);
        return;
    }

    mc->getUserPresetHandler().scheduleSave(presetName.toString());
}

juce::String ScriptingApi::Engine::compressJSON(const juce::var& value)
{
    juce::String text;

    // Fails for a value that cannot be written as JSON or whose text exceeds the 64 MiB bound; the
    // caller sees an empty text in both cases.
    if (!VarGraph::toJSON(value, true, engine_services_cpp::MaximumJsonBytes, text))
        return {};

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(0, 19);
    juce::MemoryBlock bytes;

    if (compressor.compress(text, bytes).failed())
        return {};

    // This is JUCE's own text form, with the byte count and a dot before the data, and not
    // standard base64. uncompressJSON() expects it; ordinary base64 decoders do not read it.
    return bytes.toBase64Encoding();
}

// Undoes compressJSON() in reverse order: text to bytes, bytes to JSON, JSON to value. The first
// step that fails ends the call with its own message; on success errorMessage is left untouched.
juce::var ScriptingApi::Engine::uncompressJSON(const juce::String& text, juce::String* errorMessage)
{
    const auto fail = [errorMessage](const juce::String& message)
    {
        if (errorMessage != nullptr)
            *errorMessage = message;

        return juce::var::undefined();
    };

    juce::MemoryBlock bytes;

    // A text that decodes to no bytes at all is refused here as well, before the expander gets an
    // empty block.
    if (!MemoryBlockText::decode(text, bytes) || bytes.getSize() == 0)
        return fail("Not a compressed JSON text");

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> expander(1, 0);
    juce::String json;

    if (auto r = expander.expand(bytes, json); r.failed())
        return fail(r.getErrorMessage());

    juce::var result;

    // Goes through parseJsonValue() because the packed value need not be an object or array; a
    // number or a text comes back too.
    if (auto r = engine_services_cpp::parseJsonValue(json, result); r.failed())
        return fail(r.getErrorMessage());

    return result;
}

juce::var ScriptingApi::Engine::loadFromJSON(const juce::String& fileName)
{
    const auto f = getFileBelowUserPresets(fileName);

    // The size is checked before the file is read, so an oversized file is not pulled into memory
    // first. A file of exactly 64 MiB is still read.
    if (!f.existsAsFile() || f.getSize() > static_cast<juce::int64>(engine_services_cpp::MaximumJsonBytes))
        return juce::var::undefined();

    juce::var result;

    if (engine_services_cpp::parseJsonValue(f.loadFileAsString(), result).failed())
        return juce::var::undefined();

    return result;
}

juce::String ScriptingApi::Engine::logSettingWarning(const juce::String& methodName)
{
    return "Engine." + methodName + "() is deprecated. Use Settings." + methodName + "() instead.";
}

// Takes effect from the next launch on, including one already waiting out its delay. A launch that
// has copied the old function still finishes with it.
void ScriptingApi::Engine::setWebsiteLauncher(WebsiteLauncher launcher)
{
    const std::lock_guard<std::mutex> sl(engine_services_cpp::launcherLock);
    engine_services_cpp::websiteLauncher = std::move(launcher);
}

void ScriptingApi::Engine::renderAudio(const juce::var& eventList, const juce::var& finishCallback)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    // the previous render stops before the new one starts
    audioRenderer.reset();

    // The reset above is needed even though this assignment would drop the old renderer: the new
    // one is constructed first, so both would exist at once. Without a controller the old render
    // is still stopped and none follows.
    if (mc != nullptr)
        audioRenderer = std::make_shared<AudioRenderer>(sp, mc, eventList, finishCallback);
}

void ScriptingApi::Engine::playBuffer(const juce::var& bufferData, const juce::var& callback, double fileSampleRate)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (mc == nullptr)
        return;

    // Created on the first playback and reused afterwards, so the controller has a single listener
    // per Engine and the handler can stop its own previous job.
    if (previewHandler == nullptr)
        previewHandler = std::make_shared<PreviewHandler>(mc);

    auto job = std::make_unique<PreviewHandler::Job>(sp, callback);
    // Without a usable rate the buffer is taken to be at the master chain's rate, or 44100 before
    // that chain is prepared.
    job->sampleRate = fileSampleRate > 0.0 ? fileSampleRate : getMasterSampleRate();

    // Values that are not buffers are skipped without leaving a gap: a buffer, a number and a
    // buffer give two channels, not three.
    const auto addChannel = [&job](const juce::var& v)
    {
        if (auto* b = VarGraph::asBuffer(v))
            job->channels.add(b);
    };

    // An array supplies one channel per buffer; a single buffer becomes one channel, which play()
    // puts on both sides.
    if (auto* items = bufferData.getArray())
        for (const auto& item : *items)
            addChannel(item);
    else
        addChannel(bufferData);

    // The first channel sets the length; play() pads shorter channels with silence and cuts longer
    // ones.
    if (!job->channels.isEmpty())
        job->numSamples = job->channels.getFirst()->getNumSamples();

    // Called even when no channel was found, because play() then still stops the preview that is
    // running.
    previewHandler->play(std::move(job));
}

} // namespace runa
