/*
 * Keeps an ordered list of child synths beside its internal chains and passes preparation, channel
 * layout, voice control and uniform voice handling down to them. Children enter and leave through
 * the nested handler, which changes the list inside a ScopedProcessorChange or under the
 * controller's locks. A block runs the effect chain over the host buffer first, then processes the
 * incoming events and offers them to the effects. The controller's main chain has extra duties: it
 * filters MIDI channels, resizes the multichannel buffer, and saves the macros and MIDI
 * automation.
 */
#include "modules/synth/ModulatorSynthChain.h"
#include "core/logging/DebugLogger.h"

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "frontend/ModuleChangeScheduler.h"
#include "frontend/ScopedProcessorChange.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/effects/MasterEffectProcessor.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/ModulatorSynthChainFactoryType.h"
#include "modules/synth/NoMidiInputConstrainer.h"
#include "modules/synth/UniformVoiceHandler.h"

namespace runa
{

namespace synth_chain_cpp_helpers
{
// Function-local statics build the identifier on the first call, so it does not depend on the
// order in which global objects are initialised. The text is a key in saved state: changing it
// makes older data fall back to an empty package name.
const juce::Identifier& idPackageName()
{
    static const juce::Identifier id("packageName");
    return id;
}

// Used only to find the child on loading. It has to equal the type name of the tree that the
// automation handler's saveToValueTree() returns, or the saved data is not found.
const juce::Identifier& idMidiAutomation()
{
    static const juce::Identifier id("MidiAutomation");
    return id;
}

const juce::Identifier& idMpeData()
{
    static const juce::Identifier id("MPEData");
    return id;
}
} // namespace synth_chain_cpp_helpers

//==============================================================================
ModulatorSynthChain::ModulatorSynthChainHandler::ModulatorSynthChainHandler(ModulatorSynthChain* handledChain)
    : chain(handledChain)
{
}

ModulatorSynthChain::ModulatorSynthChainHandler::~ModulatorSynthChainHandler() = default;

// Does the matrix and playback setup first, so the ScopedProcessorChange covers little more than
// the list insertion. The chain owns the synth only once it is in the list.
void ModulatorSynthChain::ModulatorSynthChainHandler::add(Processor* newProcessor, Processor* sibling)
{
    auto* s = dynamic_cast<ModulatorSynth*>(newProcessor);

    // Rejects anything that is not a synth, the chain itself, and a synth already listed; a
    // duplicate entry in an owning array would be deleted twice.
    if (s == nullptr || s == chain || chain->synths.contains(s))
    {
        jassertfalse;
        return;
    }

    // The same 1 to 16 limit as in numSourceChannelsChanged(), so a late child matches its
    // siblings: 0 source channels give 1 destination, 24 give 16.
    s->getMatrix().setNumDestinationChannels(juce::jlimit(1, 16, chain->getMatrix().getNumSourceChannels()));
    s->getMatrix().setTargetProcessor(chain);

    // A block size of 0 means the chain has not been prepared yet; its own prepareToPlay() will
    // then reach the new child through the list.
    if (chain->getBlockSize() > 0)
        s->prepareToPlay(chain->getSampleRate(), chain->getBlockSize());

    s->setParentProcessor(chain);

    {
        auto* mc = chain->getMainController();
        const bool live = chain->isLive();
        ScopedProcessorChange change(mc, live);

        // On refusal the list is unchanged, no listener is told, and the synth has not passed into
        // the chain's ownership.
        if (change.isRefused())
            return;

        s->setLive(live);

        // The new synth goes in front of the sibling: with A, B, C and sibling B the result is A,
        // new, B, C. A null sibling, or one from another chain, gives -1 and the synth is
        // appended.
        const int index = chain->synths.indexOf(dynamic_cast<ModulatorSynth*>(sibling));

        if (index >= 0)
            chain->synths.insert(index, s);
        else
            chain->synths.add(s);
    }

    // Sent after the change scope has closed, when listeners can already find the synth through
    // getProcessor().
    notifyListeners(Listener::ProcessorAdded, s);
}

// Takes the synth out of the list without deleting it, then deletes it only if asked. With
// deleteProcessor false, the caller is left owning it.
void ModulatorSynthChain::ModulatorSynthChainHandler::remove(Processor* processorToBeRemoved, bool deleteProcessor)
{
    auto* s = dynamic_cast<ModulatorSynth*>(processorToBeRemoved);

    if (s == nullptr || !chain->synths.contains(s))
        return;

    // Sent before the removal, while the pointer is still valid and the synth still has its place
    // in the list.
    notifyListeners(Listener::ProcessorDeleted, s);

    {
        auto* mc = chain->getMainController();
        const bool live = chain->isLive();
        ScopedProcessorChange change(mc, live);

        if (change.isRefused())
            return;

        s->setLive(false);
        chain->synths.removeObject(s, false);
    }

    // Runs outside the change scope, so the destructor's work does not prolong it.
    if (deleteProcessor)
        delete s;
}

// An index out of range gives nullptr, as OwnedArray's operator[] checks its bounds.
Processor* ModulatorSynthChain::ModulatorSynthChainHandler::getProcessor(int index)
{
    return chain->synths[index];
}

const Processor* ModulatorSynthChain::ModulatorSynthChainHandler::getProcessor(int index) const
{
    return chain->synths[index];
}

int ModulatorSynthChain::ModulatorSynthChainHandler::getNumProcessors() const
{
    return chain->synths.size();
}

// Empties the list in one of two ways. A chain below the main one hands its synths to the module
// change scheduler; the main chain, or any chain when no main chain is set, deletes them here.
void ModulatorSynthChain::ModulatorSynthChainHandler::clear()
{
    notifyListeners(Listener::Cleared, nullptr);

    auto* mc = chain->getMainController();
    const auto* mainChain = mc->getMainSynthChain();

    if (mainChain != nullptr && mainChain != chain)
    {
        // A plain Array, which does not own its elements: it only carries the pointers out of the
        // locked scope to the scheduler.
        juce::Array<ModulatorSynth*> removed;

        {
            const bool live = chain->isLive();
            LockHelpers::SafeLock iteratorLock(mc, LockHelpers::Type::IteratorLock, live);
            LockHelpers::SafeLock audioLock(mc, LockHelpers::Type::AudioLock, live);

            if (iteratorLock.isRefused() || audioLock.isRefused())
                return;

            for (auto* s : chain->synths)
            {
                s->setLive(false);
                removed.add(s);
            }

            // Passing false keeps the synths alive; their pointers are still needed in the loop
            // after the locks are released.
            chain->synths.clear(false);
        }

        for (auto* s : removed)
            mc->getModuleChangeScheduler().scheduleRemove(s);
    }
    else
    {
        juce::OwnedArray<ModulatorSynth> removed;

        {
            // taken out under locks 3 and 4, in that order
            LockHelpers::SafeLock iteratorLock(mc, LockHelpers::Type::IteratorLock, true);
            LockHelpers::SafeLock audioLock(mc, LockHelpers::Type::AudioLock, true);

            for (auto* s : chain->synths)
            {
                s->setLive(false);
                removed.add(s);
            }

            // For a moment both owning arrays hold the same pointers. Clearing with false leaves
            // `removed` as the only owner, so each synth is deleted once.
            chain->synths.clear(false);
        }

        // deleted after both are released: a voice's destructor may wait for
        // the loading thread, which itself takes the audio lock
        removed.clear(true);
    }
}

//==============================================================================
ModulatorSynthChain::ModulatorSynthChain(MainController* mc, const juce::String& id, int voices)
    : ModulatorSynth(mc, id, voices), MacroControlBroadcaster(this), handler(this), numVoices(voices)
{
    finishChainSetup();

    factory = std::make_unique<ModulatorSynthChainFactoryType>(numVoices, this);

    setAttribute(Gain, 1.0f, dispatch::DispatchType::dontSendNotification);

    editorStateIdentifiers.add("InterfaceShown");
    setEditorState(BodyShown, false);

    getPitchChain()->setBypassed(true, dispatch::DispatchType::dontSendNotification);
    disableChain(PitchChain, true);

    // Must exist before the gain and effect factories below receive it as a raw pointer; this
    // chain keeps the ownership.
    constrainer = std::make_unique<NoMidiInputConstrainer>();

    if (auto* f = getGainChain()->getFactoryType())
        f->setConstrainer(constrainer.get(), false);

    if (auto* f = getEffectChain()->getFactoryType())
        f->setConstrainer(constrainer.get(), false);

    getEffectChain()->setMonophonicVoiceEffects(true);

    updateParameterSlots();
}

ModulatorSynthChain::~ModulatorSynthChain()
{
    // a debug capture's offline render must not outlive the chain it renders through
    if (auto* logger = getMainController() != nullptr ? getMainController()->getDebugLoggerIfAlive() : nullptr)
        logger->stopRenderingThrough(this);

    // Child synths go first, while the internal chains, the factory and the uniform voice handler
    // still exist.
    handler.clear();

    // the effect chain's factory refers to the constrainer: both chains go
    // before it
    effectChain = nullptr;
    midiProcessorChain = nullptr;

    constrainer = nullptr;
    factory = nullptr;
    ownUniformVoiceHandler = nullptr;

    masterReference.clear();
}

//==============================================================================
bool ModulatorSynthChain::isMainChain() const noexcept
{
    return getMainController()->getMainSynthChain() == this;
}

// Child indices run through the internal chains first, then the synths: numInternalChains is the
// first synth and numInternalChains + 2 the third. The handler's own indices start at 0, hence the
// subtraction.
Processor* ModulatorSynthChain::getChild(int processorIndex)
{
    if (processorIndex < numInternalChains)
        return ModulatorSynth::getChild(processorIndex);

    return handler.getProcessor(processorIndex - numInternalChains);
}

const Processor* ModulatorSynthChain::getChild(int processorIndex) const
{
    if (processorIndex < numInternalChains)
        return ModulatorSynth::getChild(processorIndex);

    return handler.getProcessor(processorIndex - numInternalChains);
}

// Takes ownership of the pointer and deletes the previous factory.
void ModulatorSynthChain::setFactoryType(FactoryType* newFactoryType)
{
    factory.reset(newFactoryType);
}

void ModulatorSynthChain::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    ModulatorSynth::prepareToPlay(newSampleRate, samplesPerBlock);

    for (auto* s : synths)
        s->prepareToPlay(newSampleRate, samplesPerBlock);

    // Rebuilt last, after the children have been prepared. A handler supplied from outside is not
    // touched here.
    if (ownUniformVoiceHandler != nullptr)
        ownUniformVoiceHandler->rebuildRecords();
}

// The main chain passes the unlimited source count to the controller's buffer, while the
// children's destination count is held to 1 to 16.
void ModulatorSynthChain::numSourceChannelsChanged()
{
    const int numSources = getMatrix().getNumSourceChannels();

    if (isMainChain())
        getMainController()->updateMultiChannelBuffer(numSources);

    const int n = juce::jlimit(1, 16, numSources);

    for (auto* s : synths)
        s->getMatrix().setNumDestinationChannels(n);

    ModulatorSynth::numSourceChannelsChanged();
}

//==============================================================================
// Rendering (audio thread).

void ModulatorSynthChain::applyChannelFilter(const RunaEventBuffer& events) const noexcept
{
    // The incoming buffer is the controller's own (non-const) event buffer;
    // the filter marks its events in place.
    auto& mutableEvents = const_cast<RunaEventBuffer&>(events);

    for (auto& e : mutableEvents)
    {
        // Event channels count from 1 and filter slots from 0, so channel 10 tests slot 9.
        const int c = static_cast<int>(e.getChannel());

        // channel bytes outside 1..16 pass unchanged
        if (c >= 1 && c <= MidiChannelFilter::NumChannels && !midiChannelFilter.isChannelEnabled(c - 1))
            e.ignoreEvent(true);
    }
}

void ModulatorSynthChain::renderBlock(juce::AudioBuffer<float>& buffer, const RunaEventBuffer& inputMidiBuffer)
{
    const DebugLogger::PerformanceScope scope(DebugLogger::Location::SynthChainRendering, this);

    const int numSamples = buffer.getNumSamples();

    // Filtering happens once, at the main chain, and before processEventBuffer() reads the events.
    // The walk is skipped when all channels are enabled.
    if (!midiChannelFilter.isAllChannels() && isMainChain())
        applyChannelFilter(inputMidiBuffer);

    clearInternalBuffer();

    // The effects run over the host buffer before this block's events are
    // handled: effects reading the event buffer see the previous block's.
    effectChain->renderNextBlock(buffer, 0, numSamples);
    effectChain->renderMasterEffects(buffer);

    processEventBuffer(inputMidiBuffer, numSamples);

    for (const auto& e : eventBuffer)
        if (!e.isIgnored())
            effectChain->handleEvent(e);

    if (auto* h = getUniformVoiceHandler())
        h->cleanUp();
}

// Sums the children only: three synths with 3, 0 and 5 voices give 8, and an empty chain gives 0.
int ModulatorSynthChain::getNumActiveVoices() const
{
    int n = 0;

    for (auto* s : synths)
        n += s->getNumActiveVoices();

    return n;
}

void ModulatorSynthChain::resetAllVoices()
{
    for (auto* s : synths)
        s->resetAllVoices();

    effectChain->resetMasterEffects();

    for (auto* fx : effectChain->getMasterEffects())
        if (fx->hasTail())
            fx->onVoicesKilled();
}

void ModulatorSynthChain::killAllVoices()
{
    for (auto* s : synths)
        s->killAllVoices();

    effectChain->killMasterEffects();
}

// A chain whose children are all silent still counts as active while the effect chain's kill
// countdown is above 0.
bool ModulatorSynthChain::hasActiveVoicesOrTail()
{
    for (auto* s : synths)
        if (s->hasActiveVoicesOrTail())
            return true;

    return effectChain->getKillCountdown() > 0;
}

// With handling on, the chain and its children share one handler: the external one if given,
// otherwise one created and owned here. With handling off they all receive nullptr.
void ModulatorSynthChain::setUniformVoiceHandler(bool shouldUseUniformVoiceHandling,
                                                 UniformVoiceHandler* externalHandler)
{
    if (externalHandler == nullptr)
    {
        // Declared outside the locked scope so that allocation and, after the swap, deletion of
        // the old handler happen without holding the audio lock.
        std::unique_ptr<UniformVoiceHandler> newHandler;

        if (shouldUseUniformVoiceHandling)
            newHandler = std::make_unique<UniformVoiceHandler>(this);

        {
            LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock, true);

            if (sl.isRefused())
                return;

            std::swap(ownUniformVoiceHandler, newHandler);
        }

        // the previous handler goes here, after the lock
    }

    auto* handlerToUse = shouldUseUniformVoiceHandling
                             ? (externalHandler != nullptr ? externalHandler : ownUniformVoiceHandler.get())
                             : nullptr;

    ModulatorSynth::setUniformVoiceHandler(shouldUseUniformVoiceHandling, handlerToUse);

    for (auto* s : synths)
        s->setUniformVoiceHandler(shouldUseUniformVoiceHandling, handlerToUse);
}

//==============================================================================
// State.

juce::ValueTree ModulatorSynthChain::saveToValueTree() const
{
    auto v = ModulatorSynth::saveToValueTree();

    if (isMainChain())
    {
        v.setProperty(synth_chain_cpp_helpers::idPackageName(), packageName, nullptr);

        saveMacros(v);

        if (const auto* automation = getMainController()->getMidiAutomationHandler())
        {
            v.addChild(automation->saveToValueTree(), -1, nullptr);
            v.addChild(automation->getMPEData().saveToValueTree(), -1, nullptr);
        }
    }

    return v;
}

void ModulatorSynthChain::loadFromValueTree(const juce::ValueTree& v)
{
    // Older or foreign data without the property gives an empty name rather than keeping the
    // previous one.
    packageName = v.getProperty(synth_chain_cpp_helpers::idPackageName(), "").toString();

    ModulatorSynth::loadFromValueTree(v);

    auto* mc = getMainController();
    auto* automation = mc->getMidiAutomationHandler();

    if (automation == nullptr)
        return;

    // MIDI automation is skipped while the controller is building modules; the MPE data below is
    // loaded in either case.
    if (!mc->isBuildingModules())
    {
        const auto automationData = v.getChildWithName(synth_chain_cpp_helpers::idMidiAutomation());

        if (automationData.isValid())
            automation->loadFromValueTree(automationData);
    }

    const auto mpeData = v.getChildWithName(synth_chain_cpp_helpers::idMpeData());

    // Without saved MPE data only the main chain resets it, so loading a nested chain leaves the
    // shared MPE state as it was.
    if (mpeData.isValid())
        automation->getMPEData().loadFromValueTree(mpeData);
    else if (isMainChain())
        automation->getMPEData().resetUserPresetState();
}

// Adds one "InterfaceData" child to v, holding a subtree per front interface tagged with its
// processor's id. restoreInterfaceData() expects that child itself, not the tree around it.
void ModulatorSynthChain::saveInterfaceData(juce::ValueTree& v) const
{
    using Content = MainController::UserPresetHandler::FrontInterfaceContent;

    juce::ValueTree interfaceData("InterfaceData");
    ProcessorIterator<Processor> it(const_cast<ModulatorSynthChain*>(this));

    while (auto* p = it.getNextProcessor())
    {
        if (auto* content = dynamic_cast<Content*>(p); content != nullptr && content->isFrontInterface())
        {
            auto child = content->exportContentAsValueTree();
            child.setProperty("Processor", p->getId(), nullptr);
            interfaceData.addChild(child, -1, nullptr);
        }
    }

    v.addChild(interfaceData, -1, nullptr);
}

void ModulatorSynthChain::restoreInterfaceData(const juce::ValueTree& v)
{
    using Content = MainController::UserPresetHandler::FrontInterfaceContent;

    if (!v.isValid())
        return;

    ProcessorIterator<Processor> it(this);

    while (auto* p = it.getNextProcessor())
    {
        if (auto* content = dynamic_cast<Content*>(p); content != nullptr && content->isFrontInterface())
        {
            // Matching is by id, so a renamed processor finds nothing and keeps its current
            // values; if ids repeat, the first matching child is used.
            const auto child = v.getChildWithProperty("Processor", p->getId());

            if (child.isValid())
                content->restoreAllControlsFromPreset(child);
        }
    }
}

// Collects the processors first and compiles them afterwards, so the iterator is gone before a
// script can alter the module tree. Unlike the interface functions, this includes content that is
// not the front interface.
void ModulatorSynthChain::compileAllScripts()
{
    using Content = MainController::UserPresetHandler::FrontInterfaceContent;

    juce::Array<juce::WeakReference<Processor>> scripts;

    {
        ProcessorIterator<Processor> it(this);

        while (auto* p = it.getNextProcessor())
            if (dynamic_cast<Content*>(p) != nullptr)
                scripts.add(p);
    }

    for (auto& p : scripts)
        if (auto* content = dynamic_cast<Content*>(p.get()))
            content->compileForModuleTree();
}

// Returns the chain to an empty default state. If the iterator lock is refused, nothing at all is
// changed.
void ModulatorSynthChain::reset()
{
    auto* mc = getMainController();

    {
        LockHelpers::SafeLock sl(mc, LockHelpers::Type::IteratorLock, true);

        if (sl.isRefused())
            return;

        midiProcessorChain->getHandler()->removeAllIntoDeferredDeletion(mc);
        gainChain->getHandler()->removeAllIntoDeferredDeletion(mc);
        effectChain->getHandler()->removeAllIntoDeferredDeletion(mc);
        handler.removeAllIntoDeferredDeletion(mc);
    }

    getMatrix().resetToDefault();
    getMatrix().setNumSourceChannels(2);

    setIconColour(getDefaultIconColour());

    // Called after the iterator lock's scope, since it takes the audio lock itself. It also drops
    // a handler this chain owns.
    setUniformVoiceHandler(false, nullptr);

    for (int i = 0; i < numInternalChains; ++i)
        if (auto* c = getChild(i))
            c->setEditorState(Visible, false, dispatch::DispatchType::dontSendNotification);

    for (int i = 0; i < numModulatorSynthParameters; ++i)
        setAttribute(i, getDefaultAttribute(i), dispatch::DispatchType::dontSendNotification);

    resetAllMacros();

    // Runs after the macros are reset, so the last values written are the defaults. Notifications
    // stay off until the single asynchronous message at the end.
    for (int i = 0; i < getNumParameters(); ++i)
        setAttribute(i, getDefaultAttribute(i), dispatch::DispatchType::dontSendNotification);

    sendChangeMessage(2, dispatch::DispatchType::sendNotificationAsync);
}

} // namespace runa
