/*
 * The gain chain's modulators are rendered here once, and their output is kept in one entry per
 * modulator, which readers look up by modulator pointer. Time-variant signals are written before
 * the voices render, envelope signals arrive through the gain chain's envelope callback, and
 * voice-start values are stored by note number. The entries sit in a set behind an atomic pointer:
 * a change in the chain builds a new set, swaps it in and retires the old one. Cable links form a
 * second path, guarded by cableLock, that forwards single values at note-on or while rendering.
 * The voices write silence and last as long as an envelope plays.
 */
#include "modules/synth/GlobalModulatorContainer.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "modules/modulators/BufferedChain.h"
#include "modules/modulators/GlobalModulator.h"
#include "weavenet/routing/GlobalRoutingManager.h"

namespace runa
{

namespace global_modulator_container_cpp
{

using Cable = weavenet::routing::GlobalRoutingManager::Cable;

// Gives null for a var that holds no object or an object of another class, so callers need just
// one test.
Cable* getCable(const juce::var& v)
{
    return dynamic_cast<Cable*>(v.getObject());
}

template <typename DataType>
const DataType* findEntry(const juce::OwnedArray<DataType>& list, const Processor* modulator)
{
    // Without this exit a null argument would match an entry whose own modulator reference reads
    // null.
    if (modulator == nullptr)
        return nullptr;

    for (auto* d : list)
        if (d->modulator.get() == modulator)
            return d;

    return nullptr;
}

} // namespace global_modulator_container_cpp

bool NoGlobalEnvelopeConstrainer::allowType(const juce::Identifier& typeName)
{
    // Compares only the start of the type name, so every type sharing this prefix is refused.
    return !typeName.toString().startsWith("GlobalEnvelope");
}

//==============================================================================
void GlobalModulatorContainerVoice::startNote(int midiNoteNumber, float, juce::SynthesiserSound*, int)
{
    ModulatorSynthVoice::startNote(midiNoteNumber, 0.0f, nullptr, -1);
    uptime = 0.0;
    pitchDelta = 1.0;
}

void GlobalModulatorContainerVoice::computeBlock(int startSample, int numSamples)
{
    voiceBuffer.setNotClear();

    // The voice adds no sound of its own: up to two channels are zeroed, and only in the range
    // being rendered.
    for (int c = 0; c < juce::jmin(2, voiceBuffer.getNumChannels()); ++c)
        juce::FloatVectorOperations::clear(voiceBuffer.getWritePointer(c, startSample), numSamples);

    // Cables get one value per rendered range, taken at its first sample, not a full signal.
    if (auto* c = dynamic_cast<GlobalModulatorContainer*>(getOwnerSynth()))
        c->sendEnvelopeValues(voiceIndex, startSample);
}

void GlobalModulatorContainerVoice::endIfFinished()
{
    if (getCurrentlyPlayingSound() == nullptr)
        return;

    // A kill outranks the envelopes: once the fade gain is silent the voice is reset, even if an
    // envelope still reports that it is playing.
    if (killThisVoice && FloatSanitizers::isSilence(killFadeGain))
    {
        resetVoice();
        return;
    }

    auto* c = dynamic_cast<GlobalModulatorContainer*>(getOwnerSynth());

    // The voice lives while at least one envelope plays for its index. With no active envelope it
    // is reset on the first call, since there is nothing left to publish.
    if (c != nullptr && c->getGainChain()->hasActiveEnvelopes())
    {
        for (auto* d : c->lists().envelope)
            if (auto* e = dynamic_cast<EnvelopeModulator*>(d->modulator.get()))
                if (e->isPlaying(voiceIndex))
                    return;
    }

    resetVoice();
}

//==============================================================================
GlobalModulatorContainer::GlobalModulatorContainer(MainController* mc, const juce::String& id, int numVoices)
    : ModulatorSynth(mc, id, numVoices), data(new DataLists())
{
    // rebuildLists copies this weak reference into its deferred clean-up, which can run after this
    // object is gone.
    selfReference = this;

    finishChainSetup();

    auto& gainSlot = modChains[0];
    getGainChain()->setMode(Modulation::GlobalMode);
    gainSlot.setCheckForConstantValues(false);
    // The envelope buffers are filled through this callback. It captures this, so the destructor
    // has to clear it.
    gainSlot.setEnvelopeCallback(
        [this](int voiceIndex, EnvelopeModulator* m, const float* values, int startSample, int numSamples)
        { copyEnvelopeValues(voiceIndex, m, values, startSample, numSamples); });

    // installed once: it finds nothing to do while no voice-start link exists
    getGainChain()->setEventCallback([this](Modulator* m, const RunaEvent& e) { sendVoiceStartValue(m, e); });

    for (int i = 0; i < numVoices; ++i)
        addVoice(new GlobalModulatorContainerVoice(this));

    addSound(new GlobalModulatorContainerSound());

    disableChain(PitchChain, true);
    disableChain(FxChain, true);

    getGainChain()->setColour(juce::Colour(0xff88a3a8));
    getGainChain()->getFactoryType()->setConstrainer(new NoGlobalsConstrainer());
    getGainChain()->setId("Global Modulators");
    getGainChain()->setTableValueConverter([](float) { return juce::String("Not assigned"); });
    // From here on, changes in the chain reach handlerChanged, which keeps the entries in step
    // with it.
    getGainChain()->getHandler()->addListener(this);
}

GlobalModulatorContainer::~GlobalModulatorContainer()
{
    {
        // its chain deletes this after the audio-locked removal: the readers
        // let go of it before the audio thread renders them again
        const LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);
        const juce::ScopedLock rl(readerLock);

        for (auto* g : readers)
            g->containerDeleted(this);

        readers.clear();
    }

    if (auto* g = getGainChain())
    {
        // The listener entry and the callbacks all point to this object. They are detached before
        // the data goes, so that no notification can use lists that have been deleted.
        g->getHandler()->removeListener(this);
        g->setEventCallback({});
    }

    modChains[0].setEnvelopeCallback({});
    // Weak references read null from here on, so a clean-up call still waiting in the message
    // queue does nothing.
    masterReference.clear();

    delete data.exchange(nullptr);
}

void GlobalModulatorContainer::releaseRetiredLists()
{
    // no reader of another module holds a pointer into them past its block
    LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);
    // Needed besides the audio lock, because rebuildLists adds to the retired sets without holding
    // that one.
    const juce::ScopedLock rl(retiredLock);
    retiredData.clear();
}

void GlobalModulatorContainer::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    ModulatorSynth::prepareToPlay(sampleRate, samplesPerBlock);

    if (samplesPerBlock <= 0)
        return;

    // The scratch buffer only grows: after 1024 samples, a change to 256 keeps the 1024. Its size
    // also limits how much beforeVoiceRendering may render.
    if (scratchSize < samplesPerBlock)
    {
        scratch.calloc(static_cast<size_t>(samplesPerBlock));
        scratchSize = samplesPerBlock;
    }

    // Entries built while the block size was smaller or still unknown have buffers that are too
    // short, so the existing ones are enlarged here.
    for (auto* d : lists().timeVariant)
        increaseBufferIfNeeded(d->buffer, samplesPerBlock);

    for (auto* d : lists().envelope)
        increaseBufferIfNeeded(d->buffer, samplesPerBlock);
}

void GlobalModulatorContainer::loadFromValueTree(const juce::ValueTree& v)
{
    ModulatorSynth::loadFromValueTree(v);
    // The entries are rebuilt after the base class has loaded, so that they describe the restored
    // chain.
    refreshList();
}

void GlobalModulatorContainer::refreshList()
{
    rebuildLists(nullptr, false);
}

void GlobalModulatorContainer::handlerChanged(EventType t, Processor* p)
{
    // Bypassing leaves the set of modulators as it is, and beforeVoiceRendering checks the bypass
    // state itself.
    if (t == ProcessorBypassChanged)
        return;

    // modules being removed lose their entries and links now: they are
    // deleted right after this notification
    const bool clearAll = t == Cleared;
    // The module may still be listed in the chain during this notification, so the rebuild has to
    // skip it explicitly.
    const Processor* excluded = t == ProcessorDeleted ? p : nullptr;

    if (clearAll || excluded != nullptr)
    {
        // Rendering reads the links under the read lock. The write lock ends with this block,
        // before the rebuild allocates memory.
        ReadWriteSpinLock::ScopedWriteLock sl(cableLock);

        for (auto* list : {&timeVariantCables, &voiceStartCables, &envelopeCables})
            list->removeIf([&](const CableLink& l) { return clearAll || l.modulator.get() == excluded; });
    }

    rebuildLists(excluded, clearAll);
}

void GlobalModulatorContainer::rebuildLists(const Processor* excluded, bool excludeAll)
{
    // The set is completed before it is published, so readers see either the old or the new one.
    // Nothing is carried over: modulators that stay also start with fresh buffers and note values.
    auto newData = std::make_unique<DataLists>();
    // With a block size of 0 the buffers stay empty and lookups return null until prepareToPlay
    // enlarges them.
    const int blockSize = juce::jmax(0, getBlockSize());
    auto* chain = getGainChain();

    for (auto* m : chain->getVoiceStartModulators())
    {
        if (excludeAll || m == excluded)
            continue;

        m->setConsumePendingValue(true);
        auto* d = newData->voiceStart.add(new VoiceStartData());
        d->modulator = m;
    }

    for (auto* m : chain->getTimeVariantModulators())
    {
        if (excludeAll || m == excluded)
            continue;

        auto* d = newData->timeVariant.add(new TimeVariantData());
        d->modulator = m;
        // One channel is enough, as all voices share a time-variant signal.
        d->buffer.setSize(1, 0);
        increaseBufferIfNeeded(d->buffer, blockSize);
    }

    for (auto* m : chain->getEnvelopeModulators())
    {
        if (excludeAll || m == excluded)
            continue;

        auto* d = newData->envelope.add(new EnvelopeData());
        d->modulator = m;
        // Envelopes differ per voice, so the channel number is the voice index.
        d->buffer.setSize(NumEnvelopeChannels, 0);
        increaseBufferIfNeeded(d->buffer, blockSize);
    }

    // The notification runs under the handler's listener lock, which the
    // audio lock must not follow: the new lists are swapped in atomically and
    // the old ones are deleted later under the audio lock.
    auto* old = data.exchange(newData.release(), std::memory_order_acq_rel);

    {
        const juce::ScopedLock rl(retiredLock);
        retiredData.add(old);
    }

    // Without a message manager nothing is scheduled, and the old set stays in the retired list
    // until a later clean-up.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        juce::WeakReference<GlobalModulatorContainer> weak = selfReference;

        // The call runs later from the message loop, outside the listener lock, so it may take the
        // audio lock.
        juce::MessageManager::callAsync(
            [weak]()
            {
                if (auto* c = weak.get())
                    c->releaseRetiredLists();
            });
    }
}

//==============================================================================
void GlobalModulatorContainer::beforeVoiceStart(int voiceIndex, const RunaEvent& e)
{
    ModulatorSynth::beforeVoiceStart(voiceIndex, e);

    const int note = e.getNoteNumber();

    // The table has 128 slots, one per note number; any other number would write outside it.
    if (!juce::isPositiveAndBelow(note, 128))
        return;

    // The slot belongs to the note, not the voice: if note 60 starts twice, the later voice's
    // value replaces the earlier one.
    for (auto* d : lists().voiceStart)
        if (auto* m = dynamic_cast<VoiceStartModulator*>(d->modulator.get()))
            d->noteValues[note] = m->getVoiceStartValue(voiceIndex);
}

void GlobalModulatorContainer::beforeVoiceRendering(int startSample, int numSamples)
{
    for (auto* d : lists().timeVariant)
    {
        auto* m = dynamic_cast<TimeVariantModulator*>(d->modulator.get());

        if (m == nullptr)
            continue;

        auto& b = d->buffer;

        if (m->isBypassed())
        {
            // The whole buffer is set to 1.0 once, not just this range, so later blocks can skip
            // the work. The flag is dropped as soon as the modulator renders again.
            if (!d->bypassFilled)
            {
                b.setNotClear();
                juce::FloatVectorOperations::fill(b.getWritePointer(0), 1.0f, b.getNumSamples());
                d->bypassFilled = true;
            }

            continue;
        }

        // Keeps the range inside both buffers: with 512 samples in each, a start of 256 and a
        // request for 512 give 256.
        const int n = juce::jmin(numSamples, b.getNumSamples() - startSample, scratchSize - startSample);

        if (startSample < 0 || n <= 0)
            continue;

        b.setNotClear();
        // Rendering starts from 1.0, so values of the previous block cannot leak into this one.
        juce::FloatVectorOperations::fill(b.getWritePointer(0, startSample), 1.0f, n);
        d->bypassFilled = false;
        // The pointer refers to sample 0 because the offset is passed separately; the fill above
        // used a pointer already moved by it.
        m->render(b.getWritePointer(0), scratch.get(), startSample, n);
    }

    // Comes after the rendering loop, so that the last values sent to the cables belong to this
    // block.
    ReadWriteSpinLock::ScopedReadLock sl(cableLock);

    for (const auto& l : timeVariantCables)
    {
        if (auto* c = global_modulator_container_cpp::getCable(l.cable))
        {
            auto* m = dynamic_cast<TimeVariantModulator*>(l.modulator.get());
            // A link whose modulator is gone sends the neutral 1.0.
            c->sendValue(nullptr, m != nullptr ? static_cast<double>(m->getLastValue()) : 1.0);
        }
    }
}

void GlobalModulatorContainer::copyEnvelopeValues(int voiceIndex, EnvelopeModulator* m, const float* values,
                                                  int startSample, int numSamples)
{
    // Voices with an index beyond the available channels are not stored, and lookups for them
    // return null.
    if (!juce::isPositiveAndBelow(voiceIndex, NumEnvelopeChannels) || values == nullptr)
        return;

    for (auto* d : lists().envelope)
    {
        if (d->modulator.get() != m)
            continue;

        auto& b = d->buffer;
        const int n = juce::jmin(numSamples, b.getNumSamples() - startSample);

        if (startSample < 0 || n <= 0)
            continue;

        b.setNotClear();
        // Source and target use the same offset, as both are addressed from the start of the
        // block.
        juce::FloatVectorOperations::copy(b.getWritePointer(voiceIndex, startSample), values + startSample, n);
        d->bypassFilled = false;
    }
}

void GlobalModulatorContainer::sendEnvelopeValues(int voiceIndex, int startSample)
{
    ReadWriteSpinLock::ScopedReadLock sl(cableLock);

    for (const auto& l : envelopeCables)
    {
        auto* c = global_modulator_container_cpp::getCable(l.cable);

        if (c == nullptr)
            continue;

        auto* m = l.modulator.get();
        // The values come from the container found as the modulator's parent, which need not be
        // this one. If it has no data for this voice and position, the cable gets 1.0.
        auto* owner = m != nullptr ? dynamic_cast<GlobalModulatorContainer*>(m->getParentProcessor(true)) : nullptr;
        const float* v = owner != nullptr ? owner->getEnvelopeValues(m, startSample, voiceIndex) : nullptr;

        c->sendValue(nullptr, v != nullptr ? static_cast<double>(*v) : 1.0);
    }
}

void GlobalModulatorContainer::sendVoiceStartValue(Modulator* m, const RunaEvent& e)
{
    // The callback also receives other events, but a voice-start value belongs to a note-on.
    if (!e.isNoteOn())
        return;

    auto* vs = dynamic_cast<VoiceStartModulator*>(m);

    if (vs == nullptr)
        return;

    ReadWriteSpinLock::ScopedReadLock sl(cableLock);

    for (const auto& l : voiceStartCables)
    {
        if (l.modulator.get() != m)
            continue;

        if (auto* c = global_modulator_container_cpp::getCable(l.cable))
        {
            c->sendValue(nullptr, static_cast<double>(vs->getPendingValue()));
            return;
        }
    }
}

//==============================================================================
const float* GlobalModulatorContainer::getModulationValues(const Processor* modulator, int startSample) const
{
    auto* d = global_modulator_container_cpp::findEntry(lists().timeVariant, modulator);

    // An unknown modulator, an empty buffer or a start outside it gives null, which callers must
    // check. Otherwise the pointer begins at startSample: with 512 samples and a start of 256,
    // only 256 may be read.
    if (d == nullptr || d->buffer.getNumSamples() == 0 ||
        !juce::isPositiveAndBelow(startSample, d->buffer.getNumSamples()))
        return nullptr;

    return d->buffer.getReadPointer(0, startSample);
}

const float* GlobalModulatorContainer::getEnvelopeValues(const Processor* modulator, int startSample,
                                                         int voiceIndex) const
{
    auto* d = global_modulator_container_cpp::findEntry(lists().envelope, modulator);

    // As for time-variant values, but the voice index must also have a channel.
    if (d == nullptr || d->buffer.getNumSamples() == 0 || !juce::isPositiveAndBelow(voiceIndex, NumEnvelopeChannels) ||
        !juce::isPositiveAndBelow(startSample, d->buffer.getNumSamples()))
        return nullptr;

    return d->buffer.getReadPointer(voiceIndex, startSample);
}

const GlobalModulatorContainer::EnvelopeData*
GlobalModulatorContainer::getEnvelopeData(const Processor* modulator) const
{
    return global_modulator_container_cpp::findEntry(lists().envelope, modulator);
}

float GlobalModulatorContainer::getConstantVoiceValue(const Processor* modulator, int noteNumber) const
{
    auto* d = global_modulator_container_cpp::findEntry(lists().voiceStart, modulator);

    if (d == nullptr)
        return 1.0f;

    // A pending value takes precedence over the table, which holds what the last voice start on
    // that note stored.
    if (auto* m = dynamic_cast<VoiceStartModulator*>(d->modulator.get()); m != nullptr && !m->hasNoPendingValue())
        return m->getPendingValue();

    // Notes outside the table fall back to 1.0, as unknown modulators do.
    return juce::isPositiveAndBelow(noteNumber, 128) ? d->noteValues[noteNumber] : 1.0f;
}

void GlobalModulatorContainer::connectToGlobalCable(Processor* modulator, const juce::var& cable, bool add)
{
    ReadWriteSpinLock::ScopedWriteLock sl(cableLock);

    const CableLink link{modulator, cable};

    if (!add)
    {
        // All three lists are searched without looking at the modulator's type, so removal also
        // works when the cable is no longer valid.
        for (auto* list : {&timeVariantCables, &voiceStartCables, &envelopeCables})
            list->removeAllInstancesOf(link);

        return;
    }

    if (modulator == nullptr || global_modulator_container_cpp::getCable(cable) == nullptr)
        return;

    // Time-variant is the default; the two casts below move the link to the list whose sending
    // method fits the modulator.
    auto* list = &timeVariantCables;

    if (dynamic_cast<VoiceStartModulator*>(modulator) != nullptr)
        list = &voiceStartCables;
    else if (dynamic_cast<EnvelopeModulator*>(modulator) != nullptr)
        list = &envelopeCables;

    // Connecting the same pair twice leaves a single link, so its value is not sent twice.
    list->addIfNotAlreadyThere(link);
}

void GlobalModulatorContainer::addReader(GlobalModulator* g)
{
    // The destructor walks this list under the same lock to tell the readers that the container is
    // going away.
    const juce::ScopedLock rl(readerLock);
    readers.addIfNotAlreadyThere(g);
}

void GlobalModulatorContainer::removeReader(GlobalModulator* g)
{
    const juce::ScopedLock rl(readerLock);
    readers.removeAllInstancesOf(g);
}

int GlobalModulatorContainer::getNumCableLinks() const
{
    // One lock spans the three sizes, so the sum cannot mix states from before and after a change.
    ReadWriteSpinLock::ScopedReadLock sl(cableLock);
    return timeVariantCables.size() + voiceStartCables.size() + envelopeCables.size();
}

} // namespace runa
