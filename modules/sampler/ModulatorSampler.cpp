/*
 * Holds the sampler's settings, voices and sounds and changes them while the instrument may be
 * playing. Settings come in through applyAttribute() or loadFromValueTree(); changes such as a new
 * voice amount or preload size go through callOnLoadingThread(), which runs them at once or queues
 * them behind a voice kill. rebuildSounds() turns a sample map into sounds: it builds them aside,
 * swaps the lists under the locks and then adapts channels, voice limit and preloading. Voice
 * starts and ends are noted in atomics that other threads can read. soundLock guards the sound
 * list, and getSounds() gives up rather than wait for it.
 */
#include "modules/sampler/ModulatorSampler.h"

#include "core/util/StoredNumber.h"
#include "modules/sampler/ModulatorSamplerVoice.h"

#include "modules/sampler/EnvelopeTable.h"

#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "resources/pools/PoolHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "core/logging/DebugLogger.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/EnvelopeFilterBank.h"
#include "modules/sampler/StreamingHelpers.h"
#include "modules/synth/UniformVoiceHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"

#include <cmath>
#include <regex>

namespace runa
{

//==============================================================================
juce::ValueTree ModulatorSampler::ChannelData::exportAsValueTree() const
{
    juce::ValueTree v("channelData");
    v.setProperty("enabled", enabled, nullptr);
    // The level is stored in decibels, with -100 standing for silence: 0.5 becomes -6.02, and 0,
    // which has no logarithm, becomes -100.
    v.setProperty("level", level > 0.0f ? juce::jmax(-100.0f, 20.0f * std::log10(level)) : -100.0f, nullptr);
    v.setProperty("suffix", suffix, nullptr);
    return v;
}

void ModulatorSampler::ChannelData::restoreFromValueTree(const juce::ValueTree& v)
{
    enabled = v.getProperty("enabled", true);
    const float db = v.getProperty("level", 0.0f);
    // Values of -100 and below become a gain of exactly 0, so a silent channel comes back silent;
    // -6 becomes about 0.501.
    level = db > -100.0f ? std::pow(10.0f, db / 20.0f) : 0.0f;
    suffix = v.getProperty("suffix").toString();
}

//==============================================================================
void ModulatorSampler::TimestretchOptions::fromJSON(const juce::var& obj)
{
    *this = {};
    // The members are back at their defaults by now, so a value that is not an object leaves a
    // default set and nothing of the earlier options.
    auto* d = obj.getDynamicObject();

    if (d == nullptr)
        return;

    const auto& p = d->getProperties();

    tonality = juce::jlimit(0.0, 1.0, static_cast<double>(p.getWithDefault("Tonality", 0.0)));
    skipLatency = static_cast<bool>(p.getWithDefault("SkipLatency", false));
    numQuarters = static_cast<double>(p.getWithDefault("NumQuarters", 0.0));

    const auto engine = p["PreferredEngine"].toString();
    preferredEngine = engine.isNotEmpty() ? juce::Identifier(engine) : juce::Identifier();

    if (p.contains("Mode"))
        mode = getModeNames().indexOf(p["Mode"].toString());
}

juce::var ModulatorSampler::TimestretchOptions::toJSON() const
{
    auto* d = new juce::DynamicObject();
    d->setProperty("Tonality", tonality);
    d->setProperty("SkipLatency", skipLatency);
    d->setProperty("Mode", getModeNames()[mode]);
    d->setProperty("NumQuarters", numQuarters);
    d->setProperty("PreferredEngine", preferredEngine.toString());
    return juce::var(d);
}

juce::ValueTree ModulatorSampler::TimestretchOptions::exportAsValueTree() const
{
    juce::ValueTree v("TimestretchOptions");
    // Going through toJSON() keeps one list of property names for both formats; the var keeps the
    // object alive during the loop.
    const auto json = toJSON();

    for (const auto& p : json.getDynamicObject()->getProperties())
        v.setProperty(p.name, p.value, nullptr);

    return v;
}

void ModulatorSampler::TimestretchOptions::restoreFromValueTree(const juce::ValueTree& v)
{
    if (!v.hasType("TimestretchOptions"))
    {
        *this = {};
        return;
    }

    // The properties are copied into an object so that fromJSON() applies its limits and defaults
    // here too.
    auto* d = new juce::DynamicObject();

    for (int i = 0; i < v.getNumProperties(); ++i)
        d->setProperty(v.getPropertyName(i), v.getProperty(v.getPropertyName(i)));

    fromJSON(juce::var(d));
}

//==============================================================================
ModulatorSampler::ScopedMemoryRefreshHold::ScopedMemoryRefreshHold(ModulatorSampler& s) : sampler(&s)
{
    // Holds may be nested: an inner one finds the flag already set and puts it back that way, so
    // the outermost alone ends in a refresh. While the flag is set, deleteSound() leaves out its
    // own refresh, so deleting 100 sounds under one hold costs one refresh.
    previous = s.holdMemoryRefresh;
    s.holdMemoryRefresh = true;
}

ModulatorSampler::ScopedMemoryRefreshHold::~ScopedMemoryRefreshHold()
{
    // The sampler may have been deleted during the hold; then there is nothing left to refresh.
    auto* s = dynamic_cast<ModulatorSampler*>(sampler.get());

    if (s == nullptr)
        return;

    s->holdMemoryRefresh = previous;

    if (!previous)
    {
        s->refreshMemoryUsage();
        s->sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
        s->getSampleMap()->getNotifier().sendMapChangeMessage(dispatch::DispatchType::sendNotificationAsync);
    }
}

//==============================================================================
ModulatorSampler::Documentation::Documentation()
{
    setTitle("Sampler");
    addLine("A Sampler is a synthesiser which allows playback of samples.");
    addLine("Features:");
    addLine("- Disk Streaming with fast MemoryMappedFile reading");
    addLine("- Looping with crossfades & sample start modulation");
    addLine("- Round - Robin groups");
    addLine("- Application - wide sample pool with reference counting to ensure minimal memory usage.");
    addLine("- Different playback modes(pitch tracking / one shot, etc.)");

    addParameter({PreloadSize,
                  "PreloadSize",
                  "Preload Size",
                  "The preload size in samples for all samples that are loaded into the sampler. If the preload size "
                  "is `-1`, then the whole sample will be loaded into memory.",
                  {}});
    addParameter({BufferSize,
                  "BufferSize",
                  "Buffer Size",
                  "The buffer size of the streaming buffers (2 per voice) in samples.  The sampler uses two buffers "
                  "which are swapped (one is used for reading from disk and one is used to supply the sampler with "
                  "the audio data)",
                  {}});
    addParameter({VoiceAmount, "VoiceAmount", "Soft Limit", "The amount of voices that the sampler can play. ", {}});
    addParameter({RRGroupAmount,
                  "RRGroupAmount",
                  "RR Groups",
                  "The number of groups that are cycled in a round robin manier. This is effectively just another "
                  "dimension for mapping samples and can be used for many different purposes (handling round robins "
                  "is just the default).",
                  {}});
    addParameter({SamplerRepeatMode,
                  "SamplerRepeatMode",
                  "Retrigger",
                  "Determines how the sampler treats repeated notes.  ",
                  {}});
    addParameter({PitchTracking,
                  "PitchTracking",
                  "PitchTracking",
                  "Enables pitch ratio modification for different notes than the root note. Disable this for drum "
                  "samples.",
                  {}});
    addParameter(
        {OneShot, "OneShot", "OneShot", "Plays the whole sample (ignores the note off) if set to enabled.", {}});
    addParameter({CrossfadeGroups,
                  "CrossfadeGroups",
                  "Group XF",
                  "If enabled, the groups are played simultanously and can be crossfaded with the Group-Fade "
                  "Modulation Chain.",
                  {}});
    addParameter({Purged,
                  "Purged",
                  "Purged",
                  "If *Enabled*, it will unload all preload buffers and deactivate the sample playback to save "
                  "memory. The **Lazy load** option unloads all preload buffers and delays the preloading of a "
                  "sample until it is triggered for the first time.",
                  {}});
    addParameter({Reversed,
                  "Reversed",
                  "Reversed",
                  "If this is true, the samples will be fully loaded into preload buffer and reversed",
                  {}});
    addParameter({UseStaticMatrix,
                  "UseStaticMatrix",
                  "UseStaticMatrix",
                  "If this is true, then the routing matrix will not be resized when you load a sample map with "
                  "another mic position amount.",
                  {}});

    addChain({SampleStartModulation,
              "SampleStartModulation",
              "Sample Start",
              "Allows modification of the sample start if the sound allows this. The modulation range is depending "
              "on the *SampleStartMod* value of each sample.",
              {}});
    addChain({CrossFadeModulation,
              "CrossFadeModulation",
              "Group Fade",
              "Fades between the RR groups. This can be used for crossfading dynamics samples.",
              {}});
}

ProcessorDocumentation* ModulatorSampler::makeDocumentation() const
{
    return new Documentation();
}

//==============================================================================
ModulatorSampler::ModulatorSampler(MainController* mc, const juce::String& id, int numVoices)
    : ModulatorSynth(mc, id, numVoices), LookupTableProcessor(mc, NumCrossfadeTables),
      sampleMap(std::make_unique<SampleMap>(*this)), rrMap(128, std::array<std::uint8_t, 128>{})
{
    groupGains.fill(1.0f);

    for (auto& k : keyVelocities)
        k.store(0);

    // The order counts: these two become modChains[2] and modChains[3], behind the chains of the
    // base class, and getChild() relies on those places.
    addChainSetup({this, "Sample Start", ModulatorChain::BufferedChain::VoiceStartOnly, Modulation::GainMode});
    addChainSetup({this, "Group Fade", ModulatorChain::BufferedChain::Normal, Modulation::GainMode});
    finishChainSetup();

    modChains[2].getChain()->setColour(juce::Colour(0xff5e8127));
    modChains[3].getChain()->setColour(juce::Colour(0xff884b29));

    for (const auto* name :
         {"PreloadSize", "BufferSize", "VoiceAmount", "RRGroupAmount", "SamplerRepeatMode", "PitchTracking", "OneShot",
          "CrossfadeGroups", "Purged", "Reversed", "UseStaticMatrix", "LowPassEnvelopeOrder", "Timestretching"})
        parameterNames.add(juce::Identifier(name));

    for (const auto* name : {"SampleStartChainShown", "SettingsShown", "WaveformShown", "MapPanelShown", "TableShown",
                             "MidiSelectActive", "CrossfadeTableShown", "BigSampleMap", "ChannelShown"})
        editorStateIdentifiers.add(juce::Identifier(name));

    updateParameterSlots();
    setEditorState("MapPanelShown", true);
    setEditorState("BigSampleMap", true);

    // Set first, because setVoiceAmount() reads it as the VoiceLimit attribute and lowers it when
    // it exceeds the amount.
    perGroupVoiceLimit = numVoices;
    setVoiceAmount(numVoices);

    const Table::ValueTextConverter toDecibels = [](float x)
    { return x <= 0.0f ? juce::String("-100 dB") : juce::String(20.0f * std::log10(x), 1) + " dB"; };
    registerTextConverter(toDecibels, this);

    tempoSyncer.setPolyHandler(&polyHandler);
}

ModulatorSamplerVoice* ModulatorSampler::getSamplerVoice(int index) const
{
    return dynamic_cast<ModulatorSamplerVoice*>(getVoice(index));
}

void ModulatorSampler::voiceStarted(ModulatorSamplerSound* s, int noteNumber, float velocity) noexcept
{
    lastStartedSound.store(s);

    if (juce::isPositiveAndBelow(noteNumber, 128))
        keyVelocities[static_cast<size_t>(noteNumber)].store(
            static_cast<std::uint8_t>(juce::jlimit(0, 127, static_cast<int>(velocity * 127.0f))),
            std::memory_order_relaxed);

    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

// Takes back what voiceStarted() noted: no last sound, velocity 0 for the key, and -1 as the
// playback position. The note is limited to 0..127 to stay inside the array.
void ModulatorSampler::lastVoiceEnded(int noteNumber) noexcept
{
    lastStartedSound.store(nullptr);
    keyVelocities[static_cast<size_t>(juce::jlimit(0, 127, noteNumber))].store(0, std::memory_order_relaxed);
    playbackPosition.store(-1.0, std::memory_order_relaxed);
    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

// Returns a counted pointer, so the sound lives on for the caller even when it leaves the list.
// The result is also null while a writer holds soundLock, because getSounds() comes back empty
// then.
ModulatorSamplerSound::Ptr ModulatorSampler::getLastStartedSound() const
{
    auto* last = lastStartedSound.load();

    if (last == nullptr)
        return nullptr;

    // the pointer is only trusted while the sound list still holds it
    for (auto* s : getSounds())
        if (s == last)
            return s;

    return nullptr;
}

ModulatorSampler::~ModulatorSampler()
{
    // The controller was given a pointer to tempoSyncer, which is about to go with this object.
    if (tempoListenerRegistered)
        getMainController()->removeTempoListener(&tempoSyncer);

    soundCollector = nullptr;
    // A purge still waiting for the message thread must not run on a sampler that is going away.
    asyncPurger.cancelPendingUpdate();
    ReadWriteSpinLock::ScopedWriteLock sl(soundLock);
    clearSounds();
}

// Copies the list with counted pointers, so the result stays valid after the lock is released. An
// empty result means that there are no sounds or that a writer holds the lock; callers must not
// take it as proof of an empty sampler.
juce::ReferenceCountedArray<ModulatorSamplerSound> ModulatorSampler::getSounds() const
{
    juce::ReferenceCountedArray<ModulatorSamplerSound> result;
    ReadWriteSpinLock::ScopedTryReadLock sl(soundLock);

    if (!sl.isLocked())
        return result;

    for (int i = 0; i < getNumSounds(); ++i)
        if (auto* s = dynamic_cast<ModulatorSamplerSound*>(getSound(i).get()))
            result.add(s);

    return result;
}

void ModulatorSampler::rebuildSounds(const juce::ValueTree& map)
{
    // the new sounds are made aside (reading file headers); the locks are
    // taken only to exchange the lists
    juce::ReferenceCountedArray<ModulatorSamplerSound> newSounds;
    int maxGroup = 1;
    lastLoadingError = {};

    // A SaveMode of 2 marks a map whose samples are taken from a monolith; recreateVoices() tests
    // the same value when it picks the streaming buffer type.
    const bool monolithic = StreamingHelpers::toWholeNumber(map.getProperty("SaveMode", 0)) == 2;
    const auto monolith = sampleMap->getMonolithInfo();

    for (auto c : map)
    {
        if (!c.hasType("sample"))
            continue;

        // a monolithic map whose files were not found loads no samples
        if (monolithic && monolith == nullptr)
        {
            lastLoadingError = "Can't find monolith";
            getMainController()->sendOverlayMessage(OverlayMessageBroadcaster::SamplesNotFound, {});
            break;
        }

        try
        {
            auto* s = new ModulatorSamplerSound(sampleMap.get(), c, monolith);
            // The array takes its reference at once, so this sound is kept when a later one fails
            // to load, and is freed if the whole list is dropped.
            newSounds.add(s);
            maxGroup = juce::jmax(maxGroup, StoredNumber::toInt(s->getSampleProperty("RRGroup")));
        }
        catch (const StreamingSamplerSound::LoadingError& e)
        {
            // the sounds made so far stay; the error is shown, never thrown on
            lastLoadingError = "Error at loading sample " + e.fileName + ": " + e.errorDescription;
            getMainController()->getDebugLogger().logStringMessage(lastLoadingError);
            getMainController()->sendOverlayMessage(OverlayMessageBroadcaster::CustomErrorMessage, lastLoadingError);
            break;
        }
    }

    // The larger of the map's amount and the highest group in use wins: samples up to group 4 in a
    // map that says 2 give 4.
    const int newGroupAmount = juce::jlimit(
        1, MaxNumGroups, juce::jmax(maxGroup, StreamingHelpers::toWholeNumber(map.getProperty("RRGroupAmount", 1))));

    for (auto* s : newSounds)
        s->setMaxRRGroupIndex(newGroupAmount);

    juce::StringArray suffixes;

    for (const auto& suffix : juce::StringArray::fromTokens(map.getProperty("MicPositions").toString(), ";", ""))
        if (suffix.trim().isNotEmpty())
            suffixes.add(suffix.trim());

    {
        // The order is audio, then samples, then the sound list. deleteSound() takes the last two
        // in the same order, which keeps two threads from each waiting for the other.
        LockHelpers::SafeLock al(getMainController(), LockHelpers::Type::AudioLock, isLive());
        LockHelpers::SafeLock sl2(getMainController(), LockHelpers::Type::SampleLock, isLive());
        ReadWriteSpinLock::ScopedWriteLock sl(soundLock);

        // Active voices may still read from the old sounds and have to stop before the list is
        // emptied.
        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = getSamplerVoice(i); v != nullptr && v->isActive())
                v->resetVoice();

        clearSounds();

        for (auto* s : newSounds)
            addSound(s);

        rrGroupAmount = newGroupAmount;
        // Groups count from 1; a current group beyond the new amount falls back to the last one.
        currentGroupState.currentGroup = juce::jlimit(1, rrGroupAmount, currentGroupState.currentGroup);
    }

    // without names, the first sample's mic children tell the count
    int wantedChannels =
        suffixes.isEmpty() ? juce::jlimit(1, MaxNumChannels, map.getChild(0).getNumChildren()) : suffixes.size();

    // a monolith whose channels the names do not match plays its first channel
    if (monolith != nullptr && monolith->getNumChannels() != suffixes.size())
    {
        suffixes.clear();
        wantedChannels = 1;
    }

    if (wantedChannels != numChannels)
        setNumChannels(wantedChannels);

    // Written after setNumChannels(), which erases the names. An index past the last name gives an
    // empty string.
    for (int i = 0; i < numChannels; ++i)
        channelData[static_cast<size_t>(i)].suffix = suffixes[i];

    hasReleaseStart = false;
    bool anyLowPassEnvelope = false;

    for (auto* s : newSounds)
    {
        if (auto* first = s->getReferenceToSound(0))
            hasReleaseStart = hasReleaseStart || first->getReleaseStart() > 0;

        anyLowPassEnvelope =
            anyLowPassEnvelope || s->getEnvelope(ModulatorSamplerSound::EnvelopeTable::LowPassTable) != nullptr;
    }

    // clearing the old sounds dropped the filter the new ones asked for
    if (anyLowPassEnvelope)
        rebuildEnvelopeFilter();

    refreshRRMap();
    refreshVoiceLimit();

    // With no sounds there is nothing to preload, and only the memory figure is brought up to
    // date. While the sample manager skips preloading, the flag records that the work is still to
    // be done.
    if (newSounds.isEmpty())
        refreshMemoryUsage();
    else if (getMainController()->getSampleManager().isPreloadingSkipped())
        preloadPending.store(true);
    else
        preloadAllSamples();
}

// Both callers here, rebuildSounds() and the destructor, hold soundLock for writing. The sounds
// are therefore read through getSound(): the try for a read lock in getSounds() could fail against
// that lock and give an empty list.
void ModulatorSampler::clearSounds()
{
    if (getNumSounds() == 0)
        return;

    for (int i = 0; i < getNumSounds(); ++i)
        if (auto* s = dynamic_cast<ModulatorSamplerSound*>(getSound(i).get()))
            s->setRemovedFromSampler();

    // Reset before the sounds go, so that the uncounted pointer does not outlive its target.
    lastStartedSound.store(nullptr);
    juce::Synthesiser::clearSounds();
    envelopeFilter = nullptr;

    // the pool drops the entries of the sounds that went with them
    if (auto* pools = getMainController()->getSampleManager().getProjectHandler().getPoolCollection())
        if (auto* pool = pools->getSamplerSoundPool())
        {
            pool->markForCleanUp();
            pool->releaseUnusedMonolithInfos();
        }
}

void ModulatorSampler::deleteSound(int index)
{
    // This counted pointer keeps the sound alive to the end of the method, so taking it off the
    // list does not free it under the locks. An index outside the list gives null.
    auto sound = getSound(index);

    if (sound == nullptr)
        return;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSamplerVoice(i); v != nullptr && v->getCurrentSamplerSound() == sound.get())
            v->resetVoice();

    {
        LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::SampleLock, isLive());
        ReadWriteSpinLock::ScopedWriteLock wl(soundLock);

        if (auto* s = dynamic_cast<ModulatorSamplerSound*>(sound.get()))
            s->setRemovedFromSampler();

        if (lastStartedSound.load() == sound.get())
            lastStartedSound.store(nullptr);

        removeSound(index);
    }

    if (!holdMemoryRefresh)
    {
        refreshMemoryUsage();
        sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
    }
}

//==============================================================================
float ModulatorSampler::getAttribute(int index) const
{
    switch (index)
    {
    // This limit counts voices per group, while the base class is given the product with the
    // number of groups, so its getter is not asked here.
    case VoiceLimit:
        return static_cast<float>(perGroupVoiceLimit);
    case PreloadSize:
        return static_cast<float>(preloadSize);
    case BufferSize:
        return static_cast<float>(bufferSize);
    case VoiceAmount:
        return static_cast<float>(voiceAmount);
    case RRGroupAmount:
        return static_cast<float>(rrGroupAmount);
    case SamplerRepeatMode:
        return static_cast<float>(repeatMode);
    case PitchTracking:
        return pitchTracking ? 1.0f : 0.0f;
    case OneShot:
        return oneShot ? 1.0f : 0.0f;
    case CrossfadeGroups:
        return crossfadeGroups ? 1.0f : 0.0f;
    case Purged:
        // Two flags share one number: 2 for lazy loading, 1 for purged, 0 for neither. Lazy
        // loading is tested first, whatever the purged flag says.
        return lazyLoading ? 2.0f : (purged ? 1.0f : 0.0f);
    case Reversed:
        return reversed ? 1.0f : 0.0f;
    case UseStaticMatrix:
        return useStaticMatrix ? 1.0f : 0.0f;
    case LowPassEnvelopeOrder:
        // The attribute is six times the number of stages, so 3 reads as 18; applyAttribute()
        // divides by 6 and rounds.
        return static_cast<float>(lowPassEnvelopeOrder * 6);
    default:
        break;
    }

    if (index >= 0 && index < numModulatorSynthParameters)
        return ModulatorSynth::getAttribute(index);

    return -1.0f;
}

float ModulatorSampler::getDefaultAttribute(int index) const
{
    return ModulatorSynth::getDefaultAttribute(index);
}

void ModulatorSampler::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    // NaN and infinity have no whole number to turn into, so they are dropped before the
    // conversions below.
    if (!std::isfinite(value))
        return;

    const bool on = value > 0.5f;

    switch (index)
    {
    case PreloadSize:
    {
        const int newSize = StoredNumber::toInt(value);
        callOnLoadingThread(
            [newSize](Processor* p)
            {
                static_cast<ModulatorSampler*>(p)->setPreloadSizeDirect(newSize);
                return SafeFunctionCall::done;
            });
        break;
    }
    case BufferSize:
        bufferSize = juce::jlimit(256, 1 << 20, StoredNumber::toInt(value));
        callOnLoadingThread(
            [](Processor* p)
            {
                static_cast<ModulatorSampler*>(p)->refreshPurgeJobs();
                return SafeFunctionCall::done;
            },
            false);
        break;
    case VoiceAmount:
        setVoiceAmount(StoredNumber::toInt(value));
        break;
    case RRGroupAmount:
        setRRGroupAmount(StoredNumber::toInt(value));
        // The total voice limit is the per-group limit times the groups, so it follows the group
        // amount, and the crossfade switch below.
        refreshVoiceLimit();
        break;
    case SamplerRepeatMode:
        repeatMode = StoredNumber::toInt(value);
        break;
    case PitchTracking:
        pitchTracking = on;
        break;
    case OneShot:
        oneShot = on;
        break;
    case CrossfadeGroups:
        crossfadeGroups = on;
        refreshVoiceLimit();
        break;
    case Purged:
    {
        const int mode = juce::roundToInt(value);

        if (mode == 2)
        {
            setPurged(false, false);
            setLazyLoading(true, true);
        }
        else
        {
            if (lazyLoading)
            {
                // Leaving lazy mode sets purged to the opposite of the wanted state, so that
                // setPurged() below meets a change: for mode 0 the flag becomes true and the call
                // asks for false.
                purged = mode != 1;
                lazyLoading = false;
            }

            setPurged(mode == 1, true);
        }
        break;
    }
    case Reversed:
        setReversed(on);
        break;
    case UseStaticMatrix:
        useStaticMatrix = on;
        break;
    case LowPassEnvelopeOrder:
        lowPassEnvelopeOrder = juce::roundToInt(value / 6.0f);

        // The bank is absent while no sound has a low-pass envelope. It limits the order to 1..5
        // itself.
        if (envelopeFilter != nullptr)
            envelopeFilter->setOrder(lowPassEnvelopeOrder);
        break;
    case Timestretching:
        break;
    default:
        if (index >= 0 && index < numModulatorSynthParameters)
            ModulatorSynth::applyAttribute(index, value, n);
        break;
    }
}

Processor* ModulatorSampler::getChild(int index)
{
    // SampleStartModulation maps to entry 2, the first chain added in the constructor, and the
    // group fade follows it. Other indexes go to the base class.
    if (index == SampleStartModulation || index == CrossFadeModulation)
        return modChains[index - SampleStartModulation + 2].getChain();

    return ModulatorSynth::getChild(index);
}

const Processor* ModulatorSampler::getChild(int index) const
{
    return const_cast<ModulatorSampler*>(this)->getChild(index);
}

//==============================================================================
bool ModulatorSampler::callOnLoadingThread(const SafeFunctionCall::Function& f, bool onlyLoadingThread)
{
    auto* mc = getMainController();
    auto& ks = mc->getKillStateHandler();
    const auto thread = ks.getCurrentThread();

    // The method returns true when the function ran here and false when it was queued. The loading
    // thread may run it directly, and so may the scripting thread unless the caller insists on the
    // loading thread.
    bool direct =
        thread == ThreadRole::SampleLoadingThread || (!onlyLoadingThread && thread == ThreadRole::ScriptingThread);

    // a sampler outside the live tree (being built, or in a test) may change at once
    if (!isLive() || (thread == ThreadRole::MessageThread && getNumActiveVoices() == 0 && !hasPendingJobs()))
        direct = true;

    // In a live sampler the message thread gets here with direct set only when nothing sounds and
    // no job waits; running at once with jobs still queued would overtake them and change the
    // order.
    if (direct)
    {
        f(this);
        return true;
    }

    // The function is kept until the voices are gone, so it has to own copies of what it uses.
    killAllVoicesAndCall(f, true);
    return false;
}

void ModulatorSampler::setVoiceAmount(int n)
{
    if (hasUniformVoiceHandler())
        n = UniformVoiceHandler::NumVoices;

    n = juce::jlimit(1, NumMaxVoices, n);

    // An unchanged amount costs nothing; setNumChannels() sets voiceAmount to -1 beforehand to get
    // past this test.
    if (n == voiceAmount)
        return;

    voiceAmount = n;

    // A limit above the new amount could not be reached: 256 per group with 64 voices becomes 64.
    if (getAttribute(VoiceLimit) > static_cast<float>(voiceAmount))
        setAttribute(VoiceLimit, static_cast<float>(voiceAmount), dispatch::DispatchType::sendNotificationAsync);

    callOnLoadingThread(
        [](Processor* p)
        {
            static_cast<ModulatorSampler*>(p)->recreateVoices();
            return SafeFunctionCall::done;
        },
        false);
}

void ModulatorSampler::recreateVoices()
{
    juce::OwnedArray<juce::SynthesiserVoice> oldVoices;

    {
        LockHelpers::SafeLock al(getMainController(), LockHelpers::Type::AudioLock, isLive());
        LockHelpers::SafeLock vl(getMainController(), LockHelpers::Type::AudioLock);

        if (!vl.isRefused())
            releaseAllVoices(oldVoices);

        for (int i = 0; i < voiceAmount; ++i)
        {
            // Several mic positions need another voice class, built for a fixed channel count,
            // which is why setNumChannels() makes the voices anew.
            auto* v = numChannels > 1 ? new MultiMicModulatorSamplerVoice(this, numChannels)
                                      : new ModulatorSamplerVoice(this);
            addVoice(v);
            v->setStreamingBufferDataType(
                StreamingHelpers::toWholeNumber(sampleMap->getValueTree().getProperty("SaveMode", 0)) != 2);

            // Before the sampler has been prepared there is no rate or block size to pass on, and
            // the voices are left unprepared.
            if (getSampleRate() > 0.0 && lastBlockSize > 0)
                v->prepareToPlay(getSampleRate(), lastBlockSize);

            // New voices know nothing of the current settings, so the timestretch options and the
            // realtime mode are handed to each of them.
            v->setTimestretchOptions(timestretchOptions.mode, timestretchOptions.preferredEngine,
                                     timestretchOptions.skipLatency, timestretchOptions.tonality);
            v->setNonRealtime(nonRealtime);
        }
    }

    // the old voices go outside the audio lock
    oldVoices.clear();
    setKillFadeTime(getAttribute(KillFadeTime));
    refreshMemoryUsage();
    refreshPurgeJobs();
}

int ModulatorSampler::getNumGroupsForVoiceLimit() const noexcept
{
    // With crossfading all groups sound at once and each needs its share; otherwise the active
    // groups count, taken as at least 1 so that the limit cannot become 0.
    return crossfadeGroups ? rrGroupAmount : juce::jmax(1, currentGroupState.activeGroupCount);
}

void ModulatorSampler::setVoiceLimit(int n)
{
    // The per-group value is kept apart from the total given to the base class: 32 per group with
    // 4 crossfaded groups asks for 128, capped at NumMaxVoices.
    perGroupVoiceLimit = juce::jmax(2, n);
    ModulatorSynth::setVoiceLimit(juce::jmin(NumMaxVoices, getNumGroupsForVoiceLimit() * perGroupVoiceLimit));
}

void ModulatorSampler::refreshVoiceLimit()
{
    ModulatorSynth::setVoiceLimit(juce::jmin(NumMaxVoices, getNumGroupsForVoiceLimit() * perGroupVoiceLimit));
}

void ModulatorSampler::setNumChannels(int n)
{
    // clamped first, so no voice is ever built for 0 channels
    numChannels = juce::jlimit(1, MaxNumChannels, n);

    // Each mic position is a stereo pair. For 3 positions and a stereo output the sources 0..5 go
    // to 0, 1, 0, 1, 0, 1, so the positions are mixed; with another number of outputs source i
    // goes to output i. A static matrix keeps the routing it has.
    if (!useStaticMatrix)
    {
        auto& m = getMatrix();
        m.setNumSourceChannels(2 * numChannels);
        m.clearAllConnections();

        const bool stereoOut = m.getNumDestinationChannels() == 2;

        for (int i = 0; i < 2 * numChannels; ++i)
            m.addConnection(i, stereoOut ? i % 2 : i);
    }

    const int amount = voiceAmount;
    // No valid amount is -1, so setVoiceAmount() sees a change and rebuilds the voices for the new
    // channel count, even when their number stays the same.
    voiceAmount = -1;
    setVoiceAmount(amount);
    refreshVoiceLimit();

    // Names and levels are reset here, so callers write their own after this method returns.
    for (int i = 0; i < MaxNumChannels; ++i)
    {
        auto& c = channelData[static_cast<size_t>(i)];
        c.enabled = c.enabled && i < numChannels;
        c.suffix = {};
        c.level = c.enabled ? 1.0f : 0.0f;
    }
}

void ModulatorSampler::setNumMicPositions(const juce::StringArray& names)
{
    if (names.isEmpty())
        return;

    // The names are written after this call, which erases them. Names past MaxNumChannels are
    // dropped, since the loop runs to the limited numChannels.
    setNumChannels(names.size());

    for (int i = 0; i < numChannels; ++i)
        channelData[static_cast<size_t>(i)].suffix = names[i];

    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

// Counts a voice once for each enabled mic position: 5 voices with 3 positions count as 15.
// callOnLoadingThread() uses this as its test for silence, which a purged sampler passes with 0.
int ModulatorSampler::getNumActiveVoices() const
{
    if (purged)
        return 0;

    int enabled = 0;

    for (int i = 0; i < numChannels; ++i)
        enabled += channelData[static_cast<size_t>(i)].enabled ? 1 : 0;

    return ModulatorSynth::getNumActiveVoices() * enabled;
}

juce::ValueTree ModulatorSampler::saveToValueTree() const
{
    auto v = ModulatorSynth::saveToValueTree();

    // These names must match the parameter names listed in the constructor, because each is looked
    // up by name to find its value.
    for (const auto* id : {"PreloadSize", "BufferSize", "VoiceAmount", "SamplerRepeatMode", "RRGroupAmount",
                           "PitchTracking", "OneShot", "CrossfadeGroups", "Purged", "Reversed"})
        v.setProperty(id, getAttribute(getParameterIndex(juce::Identifier(id))), nullptr);

    v.setProperty("NumChannels", numChannels, nullptr);
    v.setProperty("UseStaticMatrix", useStaticMatrix, nullptr);

    juce::ValueTree channels("channels");

    for (int i = 0; i < numChannels; ++i)
        channels.appendChild(channelData[static_cast<size_t>(i)].exportAsValueTree(), nullptr);

    v.appendChild(channels, nullptr);

    // Left out when disabled; loading then finds no such child and falls back to the defaults.
    if (timestretchOptions.mode != Disabled)
        v.appendChild(timestretchOptions.exportAsValueTree(), nullptr);

    for (int i = 0; i < NumCrossfadeTables; ++i)
        v.setProperty("Group" + juce::String(i) + "Table", getCrossfadeTable(i)->exportData(), nullptr);

    const auto& r = sampleMap->getReference();
    const auto& data = sampleMap->getValueTree();

    // The map is embedded whole when it has unsaved changes, or when it has samples but no valid
    // reference. Otherwise the reference alone is stored, and loading fetches the map through it.
    if ((!r.isValid(true) && data.getNumChildren() > 0) || sampleMap->hasUnsavedChanges())
        v.appendChild(data.createCopy(), nullptr);
    else if (r.isValid(true))
        v.setProperty("SampleMapID", r.getReferenceString(), nullptr);

    return v;
}

void ModulatorSampler::loadFromValueTree(const juce::ValueTree& v)
{
    getMainController()->getSampleManager().setLoadingMessage("Loading " + getId());

    // Reads a parameter under its own name and falls back to the given default for states that
    // lack it.
    auto set = [this, &v](int index, const juce::var& defaultValue)
    {
        setAttribute(index, static_cast<float>(v.getProperty(getParameterId(index), defaultValue)),
                     dispatch::DispatchType::dontSendNotification);
    };

    set(PreloadSize, 0);
    set(UseStaticMatrix, false);
    applyAttribute(BufferSize, static_cast<float>(v.getProperty("BufferSize", 4096)),
                   dispatch::DispatchType::dontSendNotification);
    set(PitchTracking, false);
    set(OneShot, false);

    const int channels = StoredNumber::toInt(v.getProperty("NumChannels", 1));

    // UseStaticMatrix is read before this, since setNumChannels() rewires the matrix unless it is
    // static. The stored channel data follows after it, because the call resets names, levels and
    // switches.
    if (channels != numChannels)
        setNumChannels(channels);

    const auto channelTree = v.getChildWithName("channels");

    for (int i = 0; i < numChannels && i < channelTree.getNumChildren(); ++i)
        channelData[static_cast<size_t>(i)].restoreFromValueTree(channelTree.getChild(i));

    setVoiceAmount(StoredNumber::toInt(v.getProperty("VoiceAmount", voiceAmount)));
    set(Reversed, false);
    set(SamplerRepeatMode, 0);
    set(Purged, false);

    const auto embedded = v.getChildWithName("samplemap");

    if (embedded.isValid())
    {
        // The load may run later on another thread, so it gets a tree of its own that the caller
        // cannot change meanwhile.
        const auto copy = embedded.createCopy();
        callOnLoadingThread(
            [copy](Processor* p)
            {
                auto* s = static_cast<ModulatorSampler*>(p);
                s->getSampleMap()->load(copy);
                // Without a reference, saveToValueTree() embeds the samples of this map again
                // instead of storing the name of another one.
                s->getSampleMap()->setReference({});
                return SafeFunctionCall::done;
            },
            false);
    }
    else
    {
        const auto id = v.getProperty("SampleMapID").toString();

        if (id.isNotEmpty())
        {
            // a stored state names a map of the project or an expansion, never a file elsewhere
            const PoolReference r(getMainController(), id, FileHandlerBase::SampleMaps);

            if (r.isValid() && !r.isAbsoluteFile())
                loadSampleMap(r);
        }
    }

    set(CrossfadeGroups, false);
    set(RRGroupAmount, 0);

    TimestretchOptions o;
    // A missing child gives the default options, so the settings of an earlier state do not
    // remain.
    o.restoreFromValueTree(v.getChildWithName("TimestretchOptions"));
    setTimestretchOptions(o);

    for (int i = 0; i < NumCrossfadeTables; ++i)
        getCrossfadeTable(i)->restoreData(v.getProperty("Group" + juce::String(i) + "Table").toString());

    ModulatorSynth::loadFromValueTree(v);
}

} // namespace runa
