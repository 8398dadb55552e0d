/*
 * Files effects into three owning lists by kind, beside a non-owning list of them all in added
 * order, and drives them for a sound generator. Edits come through the nested handler, which
 * prepares an effect before it enters the lists that the rendering methods walk. Block rendering
 * and events follow the common list, while voice calls and the whole-buffer pass use the lists by
 * kind. A kill fades the master effects and starts a sample countdown, which the whole-buffer pass
 * runs down before it restores them. The common list and the lists by kind must change together,
 * since child numbering reads one and the child count the other.
 */
#include "modules/effects/EffectProcessorChain.h"
#include "core/logging/DebugLogger.h"

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/ScopedProcessorChange.h"
#include "frontend/UserPresetHandler.h"
#include "modules/effects/EffectProcessorChainFactoryType.h"
#include "modules/effects/MasterEffectProcessor.h"
#include "modules/effects/MonophonicEffectProcessor.h"
#include "modules/effects/VoiceEffectProcessor.h"
#include "modules/routing/RoutableProcessor.h"
#include "modules/synth/ModulatorSynth.h"

namespace runa
{

namespace effect_chain_detail
{
/** A script effect compiles its script once it is added; while a preset's
    modules are built the tree compiles them all at its end. */
void compileIfScriptEffect(EffectProcessor* fx)
{
    // This casts sideways to an interface that only some effects implement, so other effects give
    // null and are left alone.
    auto* content = dynamic_cast<MainController::UserPresetHandler::FrontInterfaceContent*>(fx);
    auto* mc = fx->getMainController();

    if (content != nullptr && mc != nullptr && !mc->isBuildingModules())
        content->compileForModuleTree();
}

template <typename T>
void insertBefore(juce::OwnedArray<T>& list, T* p, Processor* sibling)
{
    // A null sibling, or one of another kind, casts to null and is not found, so the index is -1.
    // OwnedArray::insert() appends on a negative index, which puts the effect at the end of its
    // list.
    const int index = list.indexOf(dynamic_cast<T*>(sibling));
    list.insert(index, p);
}
} // namespace effect_chain_detail

//==============================================================================
EffectProcessorChain::EffectChainHandler::EffectChainHandler(EffectProcessorChain* handledChain) : chain(handledChain)
{
}

EffectProcessorChain::EffectChainHandler::~EffectChainHandler() = default;

void EffectProcessorChain::EffectChainHandler::add(Processor* newProcessor, Processor* sibling)
{
    auto* fx = dynamic_cast<EffectProcessor*>(newProcessor);

    // A failed cast and a second add of the same effect are both turned away here. A duplicate
    // would be owned twice by its list and deleted twice.
    if (fx == nullptr || chain->allEffects.contains(fx))
    {
        jassertfalse;
        return;
    }

    auto* voiceFx = dynamic_cast<VoiceEffectProcessor*>(fx);
    auto* monoFx = dynamic_cast<MonophonicEffectProcessor*>(fx);
    auto* masterFx = dynamic_cast<MasterEffectProcessor*>(fx);

    // Each effect must fit one of the three lists, because the final branch further down uses
    // masterFx without testing it.
    if (voiceFx == nullptr && monoFx == nullptr && masterFx == nullptr)
    {
        jassertfalse;
        return;
    }

    for (auto& slot : fx->getModulationChains())
        if (auto* c = slot.getChain())
            c->setColour(fx->getColour());

    if (auto* f = chain->getFactoryType())
        fx->setConstrainerForFixedChains(f->getConstrainer());

    fx->setParentProcessor(chain);

    // Preparing happens before the effect enters the lists, so rendering cannot reach it
    // unprepared. If the chain has no sample rate yet, its own prepareToPlay() later reaches the
    // effect through allEffects.
    if (chain->getSampleRate() > 0.0)
        fx->prepareToPlay(chain->getSampleRate(), chain->getBlockSize());

    auto* ownerSynth = dynamic_cast<ModulatorSynth*>(chain->getOwnerProcessor());

    {
        auto* mc = chain->getMainController();
        const bool live = chain->isLive();
        // The change lasts until the end of this block. Routing setup, script compilation and the
        // listener call come after it and so run outside it.
        ScopedProcessorChange change(mc, live);

        if (change.isRefused())
            return;

        // the audio thread walks these lists: they may only move their
        // storage under the audio lock
        chain->allEffects.ensureStorageAllocated(chain->allEffects.size() + 1);
        chain->voiceEffects.ensureStorageAllocated(chain->voiceEffects.size() + 1);
        chain->monophonicEffects.ensureStorageAllocated(chain->monophonicEffects.size() + 1);
        chain->masterEffects.ensureStorageAllocated(chain->masterEffects.size() + 1);

        fx->setLive(live);

        if (voiceFx != nullptr)
        {
            // The flag is read once, as the effect is filed, so a later change of the chain's
            // setting does not reach effects that are already in the list.
            voiceFx->setMonophonic(chain->monophonicVoiceEffects);
            effect_chain_detail::insertBefore(chain->voiceEffects, voiceFx, sibling);
        }
        else if (monoFx != nullptr)
        {
            effect_chain_detail::insertBefore(chain->monophonicEffects, monoFx, sibling);
        }
        else
        {
            // The master effect keeps a pointer to the chain's own buffer object, which stays at
            // the same address when prepareToPlay() resizes it.
            masterFx->setDryBuffer(&chain->dryBuffer);
            masterFx->setEventBuffer(ownerSynth != nullptr ? &ownerSynth->getEventBuffer() : nullptr);
            effect_chain_detail::insertBefore(chain->masterEffects, masterFx, sibling);
        }

        // The sibling plays no part here: the new effect goes last in the block rendering order
        // even when it was inserted earlier in its own list.
        chain->allEffects.add(fx);
    }

    if (auto* rp = dynamic_cast<RoutableProcessor*>(fx))
    {
        if (auto* parentRouting = dynamic_cast<RoutableProcessor*>(chain->getOwnerProcessor()))
        {
            // The channel count follows the owner's source channels, held to 1 to 16: an owner
            // with 0 gives 1, one with 20 gives 16. Source and destination get the same number.
            const int n = juce::jlimit(1, 16, parentRouting->getMatrix().getNumSourceChannels());
            rp->getMatrix().setNumSourceChannels(n, juce::sendNotification);
            rp->getMatrix().setNumDestinationChannels(n, juce::sendNotification);
        }

        rp->getMatrix().setTargetProcessor(chain->getOwnerProcessor());
    }

    effect_chain_detail::compileIfScriptEffect(fx);

    notifyListeners(Listener::ProcessorAdded, fx);
}

void EffectProcessorChain::EffectChainHandler::remove(Processor* processorToBeRemoved, bool deleteProcessor)
{
    auto* fx = dynamic_cast<EffectProcessor*>(processorToBeRemoved);

    if (fx == nullptr || !chain->allEffects.contains(fx))
        return;

    // Listeners are told while the effect still exists and is still in the lists, so they can look
    // at it and let go of it.
    notifyListeners(Listener::ProcessorDeleted, fx);

    {
        auto* mc = chain->getMainController();
        ScopedProcessorChange change(mc, true);

        if (change.isRefused())
            return;

        // The effect leaves the common list and its own list within one change, so the two stay in
        // step. The kinds are tested in the same order as in add(), which finds the list the
        // effect was filed in.
        fx->setLive(false);
        chain->allEffects.removeFirstMatchingValue(fx);

        // Passing false takes the effect out without deleting it. Deletion waits until the change
        // has ended, and with deleteProcessor false the caller becomes the owner.
        if (auto* v = dynamic_cast<VoiceEffectProcessor*>(fx))
            chain->voiceEffects.removeObject(v, false);
        else if (auto* m = dynamic_cast<MonophonicEffectProcessor*>(fx))
            chain->monophonicEffects.removeObject(m, false);
        else if (auto* me = dynamic_cast<MasterEffectProcessor*>(fx))
            chain->masterEffects.removeObject(me, false);
    }

    if (deleteProcessor)
        delete fx;
}

Processor* EffectProcessorChain::EffectChainHandler::getProcessor(int index)
{
    if (index < 0)
        return nullptr;

    if (index < chain->voiceEffects.size())
        return chain->voiceEffects.getUnchecked(index);

    // The index is made relative to the next list. With 2 voice, 1 monophonic and 3 master
    // effects, index 4 becomes 2, then 1, and returns the second master effect.
    index -= chain->voiceEffects.size();

    if (index < chain->monophonicEffects.size())
        return chain->monophonicEffects.getUnchecked(index);

    index -= chain->monophonicEffects.size();

    if (index < chain->masterEffects.size())
        return chain->masterEffects.getUnchecked(index);

    return nullptr;
}

const Processor* EffectProcessorChain::EffectChainHandler::getProcessor(int index) const
{
    return const_cast<EffectChainHandler*>(this)->getProcessor(index);
}

void EffectProcessorChain::EffectChainHandler::moveProcessor(Processor* p, int delta)
{
    auto* m = dynamic_cast<MasterEffectProcessor*>(p);

    if (m == nullptr)
        return;

    const int masterIndex = chain->masterEffects.indexOf(m);
    const int allIndex = chain->allEffects.indexOf(m);

    if (masterIndex < 0 || allIndex < 0)
        return;

    // The target is clamped, so a large delta stops at an end: index 1 with delta -5 gives 0. The
    // first effect moved by -1 stays at 0 and returns below before the lock is taken.
    const int newMasterIndex = juce::jlimit(0, chain->masterEffects.size(), masterIndex + delta);
    const int newAllIndex = juce::jlimit(0, chain->allEffects.size(), allIndex + delta);

    if (newMasterIndex == masterIndex)
        return;

    const juce::ScopedLock sl(chain->getMainController()->getLock());

    // an index past the end moves the entry to the end
    chain->masterEffects.move(masterIndex, newMasterIndex);
    chain->allEffects.move(allIndex, newAllIndex);
}

int EffectProcessorChain::EffectChainHandler::getNumProcessors() const
{
    // The common list holds each effect once, so its size is the sum of the three lists that
    // getProcessor() walks.
    return chain->allEffects.size();
}

void EffectProcessorChain::EffectChainHandler::clear()
{
    notifyListeners(Listener::Cleared, nullptr);

    // The common list owns nothing and is emptied first, so it holds no dangling pointers while
    // the three owning lists delete their effects.
    chain->allEffects.clear();
    chain->voiceEffects.clear(true);
    chain->monophonicEffects.clear(true);
    chain->masterEffects.clear(true);
}

//==============================================================================
EffectProcessorChain::EffectProcessorChain(Processor* parent, const juce::String& id, int numVoices)
    : Processor(parent->getMainController(), id, numVoices), handler(this), parentProcessor(parent)
{
    // The parent was already dereferenced in the initialiser list, so it must not be null. The dry
    // buffer starts with two channels and no samples, and prepareToPlay() gives it its length.
    factoryType = std::make_unique<EffectProcessorChainFactoryType>(numVoices, parent);
    dryBuffer.setSize(2, 0);
    setEditorState(Processor::Visible, false, dispatch::DispatchType::dontSendNotification);
}

EffectProcessorChain::~EffectProcessorChain()
{
    handler.clearAsync(this);
    factoryType = nullptr;
}

void EffectProcessorChain::setFactoryType(FactoryType* newFactoryType)
{
    // The chain takes ownership of the new factory and deletes the previous one.
    factoryType.reset(newFactoryType);
}

void EffectProcessorChain::prepareToPlay(double newSampleRate, int samplesPerBlock)
{
    Processor::prepareToPlay(newSampleRate, samplesPerBlock);

    for (auto* fx : allEffects)
        fx->prepareToPlay(newSampleRate, samplesPerBlock);

    // The buffer only grows, so a smaller block size later keeps the longer allocation.
    if (samplesPerBlock > dryBuffer.getNumSamples())
        dryBuffer.setSize(2, samplesPerBlock);

    dryBuffer.clear();

    // At 48000 Hz this gives 5760 samples, the length from which the kill fade counts down.
    tailLength = static_cast<int>(0.12 * newSampleRate);

    for (auto* m : masterEffects)
        m->setDryBuffer(&dryBuffer);
}

//==============================================================================
void EffectProcessorChain::renderNextBlock(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    if (isBypassed())
        return;

    // Voice effects running as one shared voice get their pre-render pass here; otherwise it has
    // to come through preRenderCallback().
    if (monophonicVoiceEffects)
        for (auto* v : voiceEffects)
            if (!v->isBypassed())
                v->preRenderCallback(startSample, numSamples);

    for (auto* fx : allEffects)
        if (!fx->isBypassed())
            fx->renderBlock(buffer, startSample, numSamples);
}

void EffectProcessorChain::renderMasterEffects(juce::AudioSampleBuffer& buffer)
{
    if (isBypassed())
        return;

    {
        const DebugLogger::PerformanceScope scope(DebugLogger::Location::MasterEffectRendering, this);

        // The ramp's state decides here, not isBypassed(), so an effect that is still fading out
        // goes on being processed until the ramp reports it as bypassed.
        for (auto* m : masterEffects)
            if (m->getSoftBypassState() != MasterEffectProcessor::Bypassed)
                m->processWholeBuffer(buffer);
    }

    const auto countdown = killCountdown.load();

    if (countdown > 0)
    {
        // The countdown moves in whole buffers and may end below zero. From 5760 with 512 samples
        // a buffer, 128 are left after 11 buffers, and the twelfth gives -384 and triggers the
        // restore.
        const auto remaining = countdown - buffer.getNumSamples();
        killCountdown.store(remaining);

        if (remaining <= 0)
            restoreAfterKill();
    }
}

void EffectProcessorChain::renderVoice(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    if (isBypassed())
        return;

    const DebugLogger::PerformanceScope scope(DebugLogger::Location::VoiceEffectRendering, this);

    for (auto* v : voiceEffects)
        if (!v->isBypassed())
            v->renderVoice(voiceIndex, buffer, startSample, numSamples);
}

void EffectProcessorChain::preRenderCallback(int startSample, int numSamples)
{
    for (auto* v : voiceEffects)
        if (!v->isBypassed())
            v->preRenderCallback(startSample, numSamples);
}

void EffectProcessorChain::handleEvent(const RunaEvent& e)
{
    if (isBypassed())
        return;

    // One local copy is handed to each effect in turn, which leaves the caller's event untouched.
    RunaEvent copy(e);

    for (auto* fx : allEffects)
        if (!fx->isBypassed())
            fx->handleEvent(copy);
}

void EffectProcessorChain::startVoice(int voiceIndex, const RunaEvent& e)
{
    if (isBypassed())
        return;

    for (auto* v : voiceEffects)
        if (!v->isBypassed())
            v->startVoice(voiceIndex, e);

    // Only voice effects know voice indices. The other kinds are told that a voice started,
    // without learning which one.
    for (auto* m : monophonicEffects)
        if (!m->isBypassed())
            m->startMonophonicVoice(e);

    for (auto* m : masterEffects)
        if (m->getSoftBypassState() != MasterEffectProcessor::Bypassed)
            m->startMonophonicVoice();
}

void EffectProcessorChain::stopVoice(int voiceIndex)
{
    if (isBypassed())
        return;

    for (auto* v : voiceEffects)
        if (!v->isBypassed())
            v->stopVoice(voiceIndex);

    for (auto* m : monophonicEffects)
        if (!m->isBypassed())
            m->stopMonophonicVoice();

    for (auto* m : masterEffects)
        if (m->getSoftBypassState() != MasterEffectProcessor::Bypassed)
            m->stopMonophonicVoice();
}

void EffectProcessorChain::resetVoice(int voiceIndex)
{
    if (isBypassed())
        return;

    for (auto* v : voiceEffects)
        if (!v->isBypassed())
            v->reset(voiceIndex);

    for (auto* m : monophonicEffects)
        if (!m->isBypassed())
            m->resetMonophonicVoice();

    for (auto* m : masterEffects)
        if (m->getSoftBypassState() != MasterEffectProcessor::Bypassed)
            m->resetMonophonicVoice();
}

bool EffectProcessorChain::hasTailingVoiceEffects() const
{
    // An effect counts only if it is able to have a tail and that tail is active now; the first
    // match ends the search.
    for (auto* v : voiceEffects)
        if (!v->isBypassed() && v->hasTail() && v->isTailActive())
            return true;

    return false;
}

//==============================================================================
void EffectProcessorChain::killMasterEffects()
{
    // A running fade is not restarted, so repeated kills do not push the restore further away.
    if (killCountdown.load() >= 1)
        return;

    // A bypassed chain leaves renderMasterEffects() before the countdown, so a fade started now
    // would not run down.
    if (isBypassed())
    {
        killCountdown.store(-1);
        return;
    }

    bool anyTail = false;

    for (auto* m : masterEffects)
        anyTail = anyTail || (!m->isBypassed() && m->hasTail());

    if (!anyTail)
        return;

    // The ramps and the countdown are set under one hold of the lock. One effect with a tail is
    // enough to fade every master effect that is not bypassed, including those without a tail.
    const juce::ScopedLock sl(getMainController()->getLock());

    for (auto* m : masterEffects)
        if (!m->isBypassed())
            m->setRampedBypass(true, true);

    killCountdown.store(tailLength);
}

void EffectProcessorChain::resetMasterEffects()
{
    for (auto* m : masterEffects)
        m->refreshRampedBypass();

    killCountdown.store(-1);
}

void EffectProcessorChain::restoreAfterKill()
{
    // The ramps are refreshed and the countdown stopped first; only then do the effects with a
    // tail drop what is left from the killed voices.
    resetMasterEffects();

    for (auto* m : masterEffects)
        if (m->hasTail())
            m->onVoicesKilled();

    killCountdown.store(-1);
}

} // namespace runa
