#include "frontend/plugin/FrontendProcessor.h"

#include "core/logging/DebugLogger.h"
#include "core/platform/Platform.h"
#include "core/util/StoredNumber.h"
#include "core/valuetree/BinaryTreeReader.h"
#include "frontend/GlobalTypefaces.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MacroSettings.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "frontend/OverlayMessageBroadcaster.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "frontend/ScopedSoftBypassDisabler.h"
#include "frontend/UserPresetHandler.h"
#include "frontend/plugin/FrontendProcessorEditor.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/modulators/GlobalModulator.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"
#include "resources/presets/UserPresetHelpers.h"
#include "scripting/modules/ScriptedControlAudioParameter.h"
#include "scripting/objects/GlobalServer.h"
#include "scripting/objects/JavascriptThreadPool.h"

#include <cmath>

namespace runa
{

namespace frontend_processor_cpp_helpers
{

const juce::Identifier& idControlData()
{
    static const juce::Identifier id("ControlData");
    return id;
}

constexpr int SuspendDelayMs = 500;

/** Tries of the script lock, a millisecond apart, before an offline block
    goes on without the host's latest changes. */
constexpr int OfflineScriptLockAttempts = 2000;

/** How soon a suspend change that had to wait for a compile is tried again. */
constexpr int SuspendRetryMs = 50;

/** A numeric property; a missing or non-numeric one gives the default. */
int readInt(const juce::ValueTree& v, const char* name, int defaultValue)
{
    const auto value = v.getProperty(name, defaultValue);
    return value.isInt() || value.isInt64() || value.isDouble() || value.isBool() ? StoredNumber::toInt(value)
                                                                                  : defaultValue;
}

/** A finite numeric property; anything else gives the default. */
double readDouble(const juce::ValueTree& v, const char* name, double defaultValue)
{
    const auto value = v.getProperty(name, defaultValue);

    if (!(value.isInt() || value.isInt64() || value.isDouble()))
        return defaultValue;

    const auto d = static_cast<double>(value);
    return std::isfinite(d) ? d : defaultValue;
}

/** Records the calling thread as the owner of a lock for its scope. */
struct ScopedLockOwner
{
    ScopedLockOwner(MainController::KillStateHandler& k, LockHelpers::Type t) : ksh(k), type(t)
    {
        ksh.setLockOwner(type, ksh.getCurrentThread());
    }

    ~ScopedLockOwner() { ksh.setLockOwner(type, ThreadRole::Free); }

    MainController::KillStateHandler& ksh;
    const LockHelpers::Type type;

    JUCE_DECLARE_NON_COPYABLE(ScopedLockOwner)
};

} // namespace frontend_processor_cpp_helpers

//==============================================================================
FrontendProcessor::SuspendUpdater::SuspendUpdater(FrontendProcessor& p) : parent(p) {}

FrontendProcessor::SuspendUpdater::~SuspendUpdater()
{
    stopTimer();
}

void FrontendProcessor::SuspendUpdater::timerCallback()
{
    // the update may start the timer again
    stopTimer();
    parent.updateSuspendState();
}

//==============================================================================
class FrontendProcessor::CompileBeforePresetLoad : public MainController::UserPresetHandler::Listener
{
public:
    explicit CompileBeforePresetLoad(FrontendProcessor& p) : parent(p) {}

    void onPresetLoaded(const juce::File&) override {}
    void onPresetListChanged() override {}

    juce::ValueTree adjustPresetTree(const juce::ValueTree& v, const juce::File&) override
    {
        parent.compileDeferredScripts();
        return v;
    }

private:
    FrontendProcessor& parent;
};

//==============================================================================
const std::array<const char*, 4>& FrontendProcessor::getPoolFileNames()
{
    static const std::array<const char*, 4> names = {"ImageResources.dat", "AudioResources.dat",
                                                     "SampleMapResources.dat", "MidiFilesResources.dat"};
    return names;
}

FrontendProcessor::FrontendProcessor(const juce::ValueTree& moduleTree, juce::AudioDeviceManager* deviceManager,
                                     juce::AudioProcessorPlayer* callback, PoolStreams poolStreams,
                                     const juce::ValueTree* externalFiles, FontSource fontSource)
    : PluginParameterAudioProcessor(getProductName()), AudioProcessorDriver(deviceManager, callback), MainController(),
      suspendUpdater(std::make_unique<SuspendUpdater>(*this)),
      synthChain(std::make_unique<ModulatorSynthChain>(this, "Master Chain", 256))
{
    resetDeviceType();
    initialiseSettingsData(this);
    GlobalSettingManager::restoreGlobalSettings(this, false);

    // undoable preset loads and delayed saves go through the preset files
    UserPresetHelpers::installPresetFileFunctions();

    restorePools(std::move(poolStreams));

    setupExpansionHandler(*this, getExpansionType());
    getExpansionHandler().scanExpansionFolder();

    if (externalFiles != nullptr && externalFiles->isValid())
        routeExternalFiles(*externalFiles, fontSource);

    getMacroSettings().setMacroChain(synthChain.get());
    synthChain->setId(moduleTree.getProperty("ID", "").toString());

    createPreset(moduleTree);

    // web calls queued by the scripts may go out from now on
    getJavascriptThreadPool().getGlobalServer().setInitialised();

    suspendUpdater->setShouldSuspend(true);
    suspendUpdater->startTimer(frontend_processor_cpp_helpers::SuspendDelayMs);
}

FrontendProcessor::~FrontendProcessor()
{
    // the parameters' polls read the controller: they end before it goes
    stopScriptedParameterNotifications();

    if (compileBeforePresetLoad != nullptr)
        getUserPresetHandler().removeListener(compileBeforePresetLoad.get());

    getRootDispatcher().setState(dispatch::HashedPath(), dispatch::State::Shutdown);

    notifyShutdownToRegisteredObjects();
    getKillStateHandler().setPendingShutdown();

    setBeingDestroyed();

    // no web answer and no script job runs while the preset is cleared below
    getJavascriptThreadPool().getGlobalServer().cleanup();
    getJavascriptThreadPool().clearAllJobs(true);

    allSamplesFound = getSampleManager().getProjectHandler().areAllSamplesFound();
    getSampleManager().stopLoadingThread();
    setChannelData(synthChain->getChannelFilter().exportData());

    clearPreset();

    if (auto* logger = getDebugLoggerIfAlive())
        logger->stopRenderingThrough(synthChain.get());

    synthChain = nullptr;
    suspendUpdater = nullptr;
}

//==============================================================================
// the pool kinds in the order of getPoolFileNames()
static constexpr FileHandlerBase::SubDirectory frontend_processor_pool_kinds[] = {
    FileHandlerBase::Images, FileHandlerBase::AudioFiles, FileHandlerBase::SampleMaps, FileHandlerBase::MidiFiles};

void FrontendProcessor::restorePools(PoolStreams streams)
{
    const auto& names = getPoolFileNames();

    for (size_t i = 0; i < streams.size(); ++i)
    {
        if (streams[i] == nullptr)
        {
            const auto file = getSampleManager().getProjectHandler().getRootFolder().getChildFile(names[i]);

            if (!file.existsAsFile())
            {
                sendOverlayMessage(OverlayMessageBroadcaster::CriticalCustomErrorMessage,
                                   "The file " + file.getFullPathName() + " can't be found.");
                continue;
            }

            streams[i] = std::make_unique<juce::FileInputStream>(file);
        }

        // the pool's data provider owns the stream from here on
        auto* collection = getSampleManager().getProjectHandler().getPoolCollection();
        auto* pool = collection != nullptr ? collection->getPoolBase(frontend_processor_pool_kinds[i]) : nullptr;
        auto* provider = pool != nullptr ? pool->getDataProvider() : nullptr;

        if (provider == nullptr)
            continue;

        const auto result = provider->restorePoolData(streams[i].release());

        // a corrupt pool stays empty
        if (result.failed())
            sendOverlayMessage(OverlayMessageBroadcaster::CriticalCustomErrorMessage,
                               "The file " + juce::String(names[i]) + " can't be read: " + result.getErrorMessage());
    }
}

void FrontendProcessor::setupExpansionHandler(MainController& mc, const juce::String& expansionType)
{
    auto& handler = mc.getExpansionHandler();

    if (expansionType == "FilesOnly")
    {
        handler.setEnabled(true);
        handler.setCreateFunction([&mc](const juce::File& folder) { return new Expansion(&mc, folder); });
    }
    else if (expansionType == "Encrypted")
    {
        // The script-encrypted kind belongs to the script layer; without it no
        // folder becomes an expansion here, but the key is in place.
        handler.setEnabled(true);
        handler.setEncryptionKey(getExpansionKey(), true);
    }
    else if (expansionType == "Disabled")
    {
        handler.setEnabled(false);
        handler.setCreateFunction([](const juce::File&) -> Expansion* { return nullptr; });
    }
}

void FrontendProcessor::routeExternalFiles(const juce::ValueTree& externalFiles, FontSource fontSource)
{
    // the trees kept are copies: the embedded files are shared by every
    // instance (their fonts are never changed, so the registry shares them)
    setExternalScriptData(externalFiles.getChildWithName("ExternalScripts").createCopy());
    restoreWebViewResources(externalFiles.getChildWithName("WebViewResources"));

    const auto customFonts = externalFiles.getChildWithName("CustomFonts");

    // the embedded fonts expand when a font is first asked for: a host's
    // scan and an instance that draws no text never need them
    if (customFonts.getNumChildren() == 0 && fontSource != nullptr)
    {
        restoreCustomFontsOnFirstUse(fontSource);
        GlobalTypefaces::makeOnFirstUse(fontSource);
    }
    else
    {
        restoreCustomFontValueTree(customFonts);
        GlobalTypefaces::makeOnce(getFontRegistry());
    }

    setEmbeddedMarkdownDocs(externalFiles.getChildWithName("MarkdownDocs").createCopy());
    getSampleManager().getProjectHandler().setNetworks(externalFiles.getChildWithName("Networks").createCopy());

    const auto defaultPreset = externalFiles.getChildWithName("DefaultPreset");

    if (defaultPreset.isValid())
        getUserPresetHandler().initDefaultPresetManager(defaultPreset.createCopy());
}

void FrontendProcessor::createPreset(const juce::ValueTree& moduleTree)
{
    getSampleManager().setSkipPreloading(true);
    setBuildingModules(true);

    {
        ScopedSoftBypassDisabler sbd(this);
        synthChain->loadFromValueTree(moduleTree);
    }

    setBuildingModules(false);
    GlobalModulator::retryPendingConnections(synthChain.get());

    // with its host parameters described, the interface compiles at its first use
    const bool deferScripts = hasDescribedParameters();

    if (!deferScripts)
    {
        LockHelpers::SafeLock sl(this, LockHelpers::Type::ScriptLock);

        // compiling without the script lock could race the script thread
        if (!sl.isRefused())
            synthChain->compileAllScripts();
    }

    const auto midiAutomation = moduleTree.getChildWithName("MidiAutomation");

    if (midiAutomation.isValid())
        getMidiAutomationHandler()->loadFromValueTree(midiAutomation);

    synthChain->loadMacros(moduleTree, true);

    if (!deferScripts)
        getUserPresetHandler().initDefaultPresetManager({});

    try
    {
        addScriptedParameters();
    }
    catch (const juce::String&)
    {
        // a failed host parameter leaves the others in place
    }

    if (deferScripts)
    {
        if (compileBeforePresetLoad == nullptr)
        {
            compileBeforePresetLoad = std::make_unique<CompileBeforePresetLoad>(*this);
            getUserPresetHandler().addListener(compileBeforePresetLoad.get());
        }

        scriptsDeferred.store(true);

        // a rebuild of a playing instance compiles at once
        if (getSampleRate() > 0.0)
            compileDeferredScripts();
    }

    // the controller limits the block size itself; it keeps the host's values
    if (getSampleRate() > 0.0)
        MainController::prepareToPlay(getSampleRate(), juce::AudioProcessor::getBlockSize());
}

void FrontendProcessor::compileDeferredScripts()
{
    if (!scriptsDeferred.load())
        return;

    const juce::ScopedLock sl(deferredCompileLock);

    // a preset load started by the compile itself asks again on this thread
    if (!scriptsDeferred.load() || compilingDeferredScripts)
        return;

    compilingDeferredScripts = true;

    {
        LockHelpers::SafeLock scriptLock(this, LockHelpers::Type::ScriptLock);

        // compiling without the script lock could race the script thread
        if (!scriptLock.isRefused())
            synthChain->compileAllScripts();
    }

    startInterfaceAtDefaultPreset();
    bindScriptedParameters();

    compilingDeferredScripts = false;
    scriptsDeferred.store(false);
}

void FrontendProcessor::startInterfaceAtDefaultPreset()
{
    using Content = MainController::UserPresetHandler::FrontInterfaceContent;

    auto& presets = getUserPresetHandler();
    auto* defaults = presets.getDefaultPresetManager();

    if (defaults == nullptr || getSampleManager().getProjectHandler().getDefaultUserPreset().isEmpty())
        return;

    auto* front = Content::findFrontInterfaceProcessor(synthChain.get());
    defaults->setFrontInterface(front);

    // Only the interface's controls: a whole preset load would also reset
    // what was set before this first use (learned controllers, MPE data).
    auto* content = dynamic_cast<Content*>(front);
    const auto& preset = defaults->getDefaultPreset();

    if (content == nullptr || !preset.isValid() || presets.isUsingCustomUserPresetModel())
        return;

    const auto child = preset.getChildWithProperty("Processor", front->getId());

    if (child.isValid())
        content->restoreAllControlsFromPreset(child);
}

//==============================================================================
const juce::String FrontendProcessor::getName() const
{
    return getProductName();
}

void FrontendProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    compileDeferredScripts();
    getHostBlockRenderer().prepareToPlay(sampleRate, samplesPerBlock);
    updateBypassLatency(sampleRate);
}

void FrontendProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    if (isNonRealtime())
        applyHostChangesBeforeOfflineBlock();

    getHostBlockRenderer().processHostBlock(buffer, midiMessages);
}

void FrontendProcessor::applyHostChangesBeforeOfflineBlock()
{
    using namespace frontend_processor_cpp_helpers;

    if (!hasPendingHostChanges())
        return;

    // Offline, the block may wait for the script lock. A holder of it may
    // itself wait for audio (a voice kill), so the lock is tried in steps
    // and the wait given up after a while: the change then comes with a
    // later block.
    for (int attempt = 0; attempt < OfflineScriptLockAttempts; ++attempt)
    {
        if (tryApplyPendingHostChanges())
            return;

        juce::Thread::sleep(1);
    }
}

void FrontendProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBypassed(buffer);
}

juce::AudioProcessorEditor* FrontendProcessor::createEditor()
{
    return new FrontendProcessorEditor(*this);
}

//==============================================================================
juce::ValueTree FrontendProcessor::createControlData()
{
    using Handler = MainController::UserPresetHandler;

    juce::ValueTree v(frontend_processor_cpp_helpers::idControlData());
    auto& presets = getUserPresetHandler();

    if (auto* current = getExpansionHandler().getCurrentExpansion())
        v.setProperty("CurrentExpansion", current->getName(), nullptr);

    presets.saveStateManager(v, Handler::idModules);
    presets.saveStateManager(v, Handler::idMidiAutomation);

    if (presets.isUsingCustomUserPresetModel())
        presets.saveStateManager(v, Handler::idCustomJSON);
    else
        synthChain->saveInterfaceData(v);

    v.setProperty("MidiChannelFilterData", synthChain->getChannelFilter().exportData(), nullptr);
    v.setProperty("Program", currentProgramIndex, nullptr);
    v.setProperty("HostTempo", globalBPM.load(), nullptr);
    v.setProperty("UserPreset", presets.getCurrentlyLoadedFile().getFullPathName(), nullptr);
    v.setProperty("Version", getProductVersion(), nullptr);

    presets.saveStateManager(v, Handler::idMPEData);

    if (getMacroSettings().areFrontEndMacrosEnabled())
        synthChain->saveMacros(v);

    return v;
}

void FrontendProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // A host asks for the state right after it made the instance (JUCE's
    // VST3 host does): before the compile the interface's part comes from
    // the host parameters, so that asking compiles nothing.
    if (scriptsDeferred.load())
    {
        const juce::ScopedLock sl(deferredCompileLock);

        if (scriptsDeferred.load() && !compilingDeferredScripts &&
            !getUserPresetHandler().isUsingCustomUserPresetModel())
        {
            destData.reset();
            juce::MemoryOutputStream out(destData, false);
            createUncompiledControlData().writeToStream(out);
            return;
        }
    }

    // what the host set last, even when it still waits for the message thread
    applyPendingHostChanges();

    destData.reset();
    juce::MemoryOutputStream out(destData, false);
    createControlData().writeToStream(out);
}

juce::ValueTree FrontendProcessor::createUncompiledControlData()
{
    using Content = MainController::UserPresetHandler::FrontInterfaceContent;

    auto v = createControlData();
    auto* front = Content::findFrontInterfaceProcessor(synthChain.get());
    auto content = v.getChildWithName("InterfaceData")
                       .getChildWithProperty("Processor", front != nullptr ? front->getId() : juce::String());

    if (!content.isValid())
        return v;

    // the controls as the compiled interface would save them: at the host's last change or the default
    content.removeAllChildren(nullptr);

    for (auto* p : getParameters())
    {
        if (auto* scripted = dynamic_cast<ScriptedControlAudioParameter*>(p);
            scripted != nullptr && !scripted->isBound())
        {
            juce::ValueTree control("Control");
            control.setProperty("type", ScriptedControlAudioParameter::getComponentTypeName(scripted->describe().kind),
                                nullptr);
            control.setProperty("id", scripted->getComponentId().toString(), nullptr);
            control.setProperty("value", scripted->getHeldControlValue(), nullptr);
            content.addChild(control, -1, nullptr);
        }
    }

    return v;
}

void FrontendProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    auto v = valuetree::BinaryTreeReader::read(data, static_cast<size_t>(sizeInBytes));

    if (!v.isValid() || v.getType() != frontend_processor_cpp_helpers::idControlData())
        return;

    // the interface the state restores into
    compileDeferredScripts();

    // host changes and notifications from before the restore are superseded
    discardPendingParameterChanges();

    const bool resumedTimers = areInterfaceTimersSuspended();

    if (resumedTimers)
    {
        suspendUpdater->setShouldSuspend(false);
        updateSuspendState();
    }

    // the engine fades out, stays silent and starts its voices afresh
    const KillStateHandler::ScopedRestore restore(getKillStateHandler());

    {
        const MainController::UserPresetHandler::ScopedInternalPresetLoadSetter internalLoad(this);
        getUserPresetHandler().preprocessPresetTree(v);

        // An unknown name clears the current expansion. Its listeners are told
        // outside the audio lock, at once on the message thread; a host that
        // restores on another thread reaches them through the message loop.
        if (v.isValid())
        {
            auto& expansions = getExpansionHandler();
            const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            expansions.setCurrentExpansion(
                expansions.getExpansionFromName(v.getProperty("CurrentExpansion", "").toString()),
                onMessageThread ? juce::sendNotificationSync : juce::sendNotificationAsync);
        }

        // a listener that gives back no tree leaves the state as it is
        if (v.isValid())
        {
            using Handler = MainController::UserPresetHandler;

            runUnderRestoreLocks([&] { restoreControlData(v); });

            // The interface's control callbacks are script code: they take
            // the script lock themselves, which no holder of the audio lock
            // may ask for. The "restoring" flag keeps audio away meanwhile.
            restoreInterfaceData(v);

            runUnderRestoreLocks([&] { getUserPresetHandler().restoreStateManager(v, Handler::idMPEData); });
        }

        // told outside the audio lock
        if (v.isValid())
            getUserPresetHandler().announcePresetLoad();
    }

    if (resumedTimers)
    {
        suspendUpdater->setShouldSuspend(true);
        suspendUpdater->startTimer(frontend_processor_cpp_helpers::SuspendDelayMs);
    }
}

void FrontendProcessor::runUnderRestoreLocks(const std::function<void()>& steps)
{
    // A block that passed the "restoring" check before the flag was set
    // still renders under the audio lock; holding it here keeps such a
    // block away from the modules while they change. The iterator lock
    // comes first, in the order module changes and preparing take them.
    LockHelpers::SafeLock itLock(this, LockHelpers::Type::IteratorLock);
    LockHelpers::SafeLock sl(this, LockHelpers::Type::AudioLock);

    if (!itLock.isRefused() && !sl.isRefused())
    {
        steps();
        return;
    }

    // Refused on a thread of an engine role that holds the message
    // manager lock. The audio thread only tries the audio lock and no holder of it
    // waits for the message manager lock, so taking it here cannot
    // deadlock. The owners are recorded so that the modules' own locks
    // below count as already held instead of being refused.
    using frontend_processor_cpp_helpers::ScopedLockOwner;
    auto& killState = getKillStateHandler();
    const juce::ScopedLock iteratorLock(getLockUnchecked(LockHelpers::Type::IteratorLock));
    const ScopedLockOwner iteratorOwner(killState, LockHelpers::Type::IteratorLock);
    const juce::ScopedLock audioLock(getLockUnchecked(LockHelpers::Type::AudioLock));
    const ScopedLockOwner audioOwner(killState, LockHelpers::Type::AudioLock);
    steps();
}

void FrontendProcessor::restoreControlData(const juce::ValueTree& v)
{
    using namespace frontend_processor_cpp_helpers;
    using Handler = MainController::UserPresetHandler;

    auto& presets = getUserPresetHandler();

    currentProgramIndex = readInt(v, "Program", 0);

    if (getMacroSettings().areFrontEndMacrosEnabled())
        synthChain->loadMacros(v, false);

    presets.restoreStateManager(v, Handler::idMidiAutomation);

    const int channelData = readInt(v, "MidiChannelFilterData", -1);
    setChannelData(channelData);

    if (channelData != -1)
    {
        MidiChannelFilter filter;
        filter.restoreFromData(channelData);
        synthChain->setChannelFilter(filter);
    }

    globalBPM.store(readDouble(v, "HostTempo", -1.0));

    presets.restoreStateManager(v, Handler::idModules);

    // restored modules may name global sources restored after them
    GlobalModulator::retryPendingConnections(synthChain.get());

    const auto userPreset = Platform::getAbsoluteFile(v.getProperty("UserPreset", "").toString());

    if (userPreset != juce::File())
        presets.setCurrentlyLoadedFile(userPreset);
}

void FrontendProcessor::restoreInterfaceData(const juce::ValueTree& v)
{
    using Handler = MainController::UserPresetHandler;
    auto& presets = getUserPresetHandler();

    if (presets.isUsingCustomUserPresetModel())
        presets.restoreStateManager(v, Handler::idCustomJSON);
    else
        synthChain->restoreInterfaceData(v.getChildWithName("InterfaceData"));
}

//==============================================================================
void FrontendProcessor::incActiveEditors()
{
    if (numActiveEditors <= 0)
    {
        suspendUpdater->setShouldSuspend(false);
        updateSuspendState();
    }

    ++numActiveEditors;
}

void FrontendProcessor::decActiveEditors()
{
    numActiveEditors = juce::jmax(0, numActiveEditors - 1);

    if (numActiveEditors == 0)
    {
        suspendUpdater->setShouldSuspend(true);
        suspendUpdater->startTimer(frontend_processor_cpp_helpers::SuspendDelayMs);
    }
}

bool FrontendProcessor::areInterfaceTimersSuspended() const noexcept
{
    return const_cast<FrontendProcessor*>(this)->getGlobalUIUpdater()->isSuspended();
}

void FrontendProcessor::updateSuspendState()
{
    const bool shouldBeSuspended = suspendUpdater->shouldSuspend();
    auto* updater = getGlobalUIUpdater();

    if (updater->isSuspended() == shouldBeSuspended)
        return;

    {
        LockHelpers::SafeLock sl(this, LockHelpers::Type::IteratorLock);

        // A compile on another thread builds the component lists the walk
        // reads; it holds the compile lock for writing meanwhile. Tried once
        // inside the iterator lock, so a compile that waits for that lock
        // never waits for this walk.
        const ReadWriteSpinLock::ScopedTryReadLock notCompiling(getJavascriptThreadPool().getDrawLock());

        if (sl.isRefused() || !notCompiling.isLocked())
        {
            // leave both sides as they are and apply the mark from the timer
            suspendUpdater->startTimer(frontend_processor_cpp_helpers::SuspendRetryMs);
            return;
        }

        ProcessorIterator<Processor> it(synthChain.get());

        while (auto* p = it.getNextProcessor())
            if (auto* manager = dynamic_cast<SuspendableTimer::Manager*>(p))
                manager->suspendStateChanged(shouldBeSuspended);
    }

    updater->suspendTimer(shouldBeSuspended);
}

} // namespace runa
