#include "modules/sampler/ModulatorSampler.h"

#include "modules/sampler/ModulatorSamplerVoice.h"

#include "modules/sampler/EnvelopeFilterBank.h"
#include "modules/sampler/EnvelopeTable.h"
#include "modules/sampler/SampleFileMetadata.h"
#include "modules/synth/ModulatorSynthChain.h"

#include "core/logging/DebugLogger.h"
#include "core/util/CheckedAudioReader.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"
#include "resources/pools/PoolHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "modules/synth/UniformVoiceHandler.h"

#include <cmath>
#include <regex>

namespace runa
{

//==============================================================================
juce::ValueTree ModulatorSampler::ChannelData::exportAsValueTree() const
{
    juce::ValueTree v("channelData");
    v.setProperty("enabled", enabled, nullptr);
    v.setProperty("level", level > 0.0f ? juce::jmax(-100.0f, 20.0f * std::log10(level)) : -100.0f, nullptr);
    v.setProperty("suffix", suffix, nullptr);
    return v;
}

void ModulatorSampler::ChannelData::restoreFromValueTree(const juce::ValueTree& v)
{
    enabled = v.getProperty("enabled", true);
    const float db = v.getProperty("level", 0.0f);
    level = db > -100.0f ? std::pow(10.0f, db / 20.0f) : 0.0f;
    suffix = v.getProperty("suffix").toString();
}

//==============================================================================
void ModulatorSampler::TimestretchOptions::fromJSON(const juce::var& obj)
{
    *this = {};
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

    auto* d = new juce::DynamicObject();

    for (int i = 0; i < v.getNumProperties(); ++i)
        d->setProperty(v.getPropertyName(i), v.getProperty(v.getPropertyName(i)));

    fromJSON(juce::var(d));
}

//==============================================================================
ModulatorSampler::ScopedMemoryRefreshHold::ScopedMemoryRefreshHold(ModulatorSampler& s) : sampler(&s)
{
    previous = s.holdMemoryRefresh;
    s.holdMemoryRefresh = true;
}

ModulatorSampler::ScopedMemoryRefreshHold::~ScopedMemoryRefreshHold()
{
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
class ModulatorSampler::GroupedRoundRobinCollector : public ModulatorSynth::SoundCollectorBase,
                                                     public SampleMap::Listener,
                                                     private juce::AsyncUpdater
{
public:
    explicit GroupedRoundRobinCollector(ModulatorSampler& s) : sampler(&s)
    {
        s.getSampleMap()->addListener(this);
        triggerAsyncUpdate();
    }

    ~GroupedRoundRobinCollector() override
    {
        cancelPendingUpdate();

        if (auto* s = dynamic_cast<ModulatorSampler*>(sampler.get()))
            s->getSampleMap()->removeListener(this);
    }

    void collectSounds(const RunaEvent& m, SoundStack& soundsToStart) override
    {
        ReadWriteSpinLock::ScopedReadLock sl(lock);
        auto* s = static_cast<ModulatorSampler*>(sampler.get());

        if (s == nullptr)
            return;

        const int g = s->getCurrentRRGroup();

        if (g < 1 || g > static_cast<int>(groups.size()))
            return;

        // the note without its transpose, as the lists were made for
        for (auto* sound : groups[static_cast<size_t>(g - 1)])
        {
            if (soundsToStart.size() >= 255)
                break;

            if (s->soundMatchesEvent(sound, m.getChannel(), m.getNoteNumber(),
                                     static_cast<float>(m.getValue()) / 127.0f))
                soundsToStart.insertWithoutSearch(sound);
        }
    }

    void onSampleMapChanged(const PoolReference&) override { triggerAsyncUpdate(); }
    void onSampleCountChanged() override { triggerAsyncUpdate(); }
    void onSampleMapCleared() override { triggerAsyncUpdate(); }

    void onSamplePropertyChanged(ModulatorSamplerSound*, const juce::Identifier& id, const juce::var&) override
    {
        if (id == juce::Identifier("RRGroup"))
            triggerAsyncUpdate();
    }

    /** Rebuilds the lists at once (message thread). */
    void rebuild() { handleAsyncUpdate(); }

private:
    void handleAsyncUpdate() override
    {
        auto* s = dynamic_cast<ModulatorSampler*>(sampler.get());

        if (s == nullptr)
            return;

        const int n = static_cast<int>(s->getAttribute(RRGroupAmount));

        if (n <= 0)
            return;

        std::vector<std::vector<ModulatorSamplerSound*>> newGroups(static_cast<size_t>(n));
        const auto sounds = s->getSounds();

        for (auto& g : newGroups)
            g.reserve(static_cast<size_t>(sounds.size() / n));

        for (auto* sound : sounds)
        {
            const int g = static_cast<int>(sound->getSampleProperty("RRGroup"));

            if (g >= 1 && g <= n)
                newGroups[static_cast<size_t>(g - 1)].push_back(sound);
        }

        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        groups.swap(newGroups);
    }

    ReadWriteSpinLock lock;
    juce::WeakReference<Processor> sampler;
    std::vector<std::vector<ModulatorSamplerSound*>> groups;
};

//==============================================================================
ModulatorSampler::ModulatorSampler(MainController* mc, const juce::String& id, int numVoices)
    : ModulatorSynth(mc, id, numVoices), LookupTableProcessor(mc, NumCrossfadeTables),
      sampleMap(std::make_unique<SampleMap>(*this)), rrMap(128, std::array<std::uint8_t, 128>{})
{
    groupGains.fill(1.0f);

    for (auto& k : keyVelocities)
        k.store(0);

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

void ModulatorSampler::lastVoiceEnded(int noteNumber) noexcept
{
    lastStartedSound.store(nullptr);
    keyVelocities[static_cast<size_t>(juce::jlimit(0, 127, noteNumber))].store(0, std::memory_order_relaxed);
    playbackPosition.store(-1.0, std::memory_order_relaxed);
    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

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
    if (tempoListenerRegistered)
        getMainController()->removeTempoListener(&tempoSyncer);

    soundCollector = nullptr;
    asyncPurger.cancelPendingUpdate();
    ReadWriteSpinLock::ScopedWriteLock sl(soundLock);
    clearSounds();
}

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

    const bool monolithic = static_cast<int>(map.getProperty("SaveMode", 0)) == 2;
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
            newSounds.add(s);
            maxGroup = juce::jmax(maxGroup, static_cast<int>(s->getSampleProperty("RRGroup")));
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

    const int newGroupAmount =
        juce::jlimit(1, MaxNumGroups, juce::jmax(maxGroup, static_cast<int>(map.getProperty("RRGroupAmount", 1))));

    for (auto* s : newSounds)
        s->setMaxRRGroupIndex(newGroupAmount);

    juce::StringArray suffixes;

    for (const auto& suffix : juce::StringArray::fromTokens(map.getProperty("MicPositions").toString(), ";", ""))
        if (suffix.trim().isNotEmpty())
            suffixes.add(suffix.trim());

    {
        LockHelpers::SafeLock al(getMainController(), LockHelpers::Type::AudioLock, isLive());
        LockHelpers::SafeLock sl2(getMainController(), LockHelpers::Type::SampleLock, isLive());
        ReadWriteSpinLock::ScopedWriteLock sl(soundLock);

        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = getSamplerVoice(i); v != nullptr && v->isActive())
                v->resetVoice();

        clearSounds();

        for (auto* s : newSounds)
            addSound(s);

        rrGroupAmount = newGroupAmount;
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

    if (newSounds.isEmpty())
        refreshMemoryUsage();
    else if (getMainController()->getSampleManager().isPreloadingSkipped())
        preloadPending.store(true);
    else
        preloadAllSamples();
}

void ModulatorSampler::clearSounds()
{
    if (getNumSounds() == 0)
        return;

    for (int i = 0; i < getNumSounds(); ++i)
        if (auto* s = dynamic_cast<ModulatorSamplerSound*>(getSound(i).get()))
            s->setRemovedFromSampler();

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
        return lazyLoading ? 2.0f : (purged ? 1.0f : 0.0f);
    case Reversed:
        return reversed ? 1.0f : 0.0f;
    case UseStaticMatrix:
        return useStaticMatrix ? 1.0f : 0.0f;
    case LowPassEnvelopeOrder:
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
    if (!std::isfinite(value))
        return;

    const bool on = value > 0.5f;

    switch (index)
    {
    case PreloadSize:
    {
        const int newSize = static_cast<int>(value);
        callOnLoadingThread(
            [newSize](Processor* p)
            {
                static_cast<ModulatorSampler*>(p)->setPreloadSizeDirect(newSize);
                return SafeFunctionCall::done;
            });
        break;
    }
    case BufferSize:
        bufferSize = juce::jlimit(256, 1 << 20, static_cast<int>(value));
        callOnLoadingThread(
            [](Processor* p)
            {
                static_cast<ModulatorSampler*>(p)->refreshPurgeJobs();
                return SafeFunctionCall::done;
            },
            false);
        break;
    case VoiceAmount:
        setVoiceAmount(static_cast<int>(value));
        break;
    case RRGroupAmount:
        setRRGroupAmount(static_cast<int>(value));
        refreshVoiceLimit();
        break;
    case SamplerRepeatMode:
        repeatMode = static_cast<int>(value);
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

    bool direct =
        thread == ThreadRole::SampleLoadingThread || (!onlyLoadingThread && thread == ThreadRole::ScriptingThread);

    // a sampler outside the live tree (being built, or in a test) may change at once
    if (!isLive() || (thread == ThreadRole::MessageThread && getNumActiveVoices() == 0 && !hasPendingJobs()))
        direct = true;

    if (direct)
    {
        f(this);
        return true;
    }

    killAllVoicesAndCall(f, true);
    return false;
}

void ModulatorSampler::setVoiceAmount(int n)
{
    if (hasUniformVoiceHandler())
        n = UniformVoiceHandler::NumVoices;

    n = juce::jlimit(1, NumMaxVoices, n);

    if (n == voiceAmount)
        return;

    voiceAmount = n;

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
            auto* v = numChannels > 1 ? new MultiMicModulatorSamplerVoice(this, numChannels)
                                      : new ModulatorSamplerVoice(this);
            addVoice(v);
            v->setStreamingBufferDataType(static_cast<int>(sampleMap->getValueTree().getProperty("SaveMode", 0)) != 2);

            if (getSampleRate() > 0.0 && lastBlockSize > 0)
                v->prepareToPlay(getSampleRate(), lastBlockSize);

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
    return crossfadeGroups ? rrGroupAmount : juce::jmax(1, currentGroupState.activeGroupCount);
}

void ModulatorSampler::setVoiceLimit(int n)
{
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
    voiceAmount = -1;
    setVoiceAmount(amount);
    refreshVoiceLimit();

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

    setNumChannels(names.size());

    for (int i = 0; i < numChannels; ++i)
        channelData[static_cast<size_t>(i)].suffix = names[i];

    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

int ModulatorSampler::getNumActiveVoices() const
{
    if (purged)
        return 0;

    int enabled = 0;

    for (int i = 0; i < numChannels; ++i)
        enabled += channelData[static_cast<size_t>(i)].enabled ? 1 : 0;

    return ModulatorSynth::getNumActiveVoices() * enabled;
}

//==============================================================================
void ModulatorSampler::refreshMemoryUsage(bool fast)
{
    if (sampleMap == nullptr || lastBlockSize < 1)
        return;

    const bool monolith = static_cast<int>(sampleMap->getValueTree().getProperty("SaveMode", 0)) == 2;

    if (!fast)
    {
        const bool wantFloat = !monolith;

        if (tempBuffer.getNumSamples() == 0 || tempBuffer.isFloatingPoint() != wantFloat)
            for (int i = 0; i < getNumVoices(); ++i)
                if (auto* v = getSamplerVoice(i))
                    v->setStreamingBufferDataType(wantFloat);

        StreamingSamplerVoice::prepareTemporaryBuffers(tempBuffer, stretchBuffer, wantFloat, lastBlockSize);
    }

    juce::int64 preloadBytes = 0;
    double largestRatio = StreamingSamplerVoice::maxStreamingPitch;

    {
        ReadWriteSpinLock::ScopedTryReadLock sl(soundLock);

        if (sl.isLocked())
            for (int i = 0; i < getNumSounds(); ++i)
                if (auto* s = dynamic_cast<ModulatorSamplerSound*>(getSound(i).get()))
                {
                    for (int c = 0; c < juce::jmin(numChannels, s->getNumMultiMicSamples()); ++c)
                        if (auto* ss = s->getReferenceToSound(c))
                            preloadBytes += ss->getActualPreloadSize();

                    largestRatio = juce::jmax(largestRatio, s->getMaxPitchRatio());
                }
    }

    if (!fast && largestRatio > StreamingSamplerVoice::maxStreamingPitch)
        StreamingSamplerVoice::prepareTemporaryBuffers(tempBuffer, stretchBuffer, !monolith, lastBlockSize,
                                                       largestRatio);

    memoryUsage.store(static_cast<juce::int64>(monolith ? 8 : 16) * numChannels * bufferSize * getNumVoices() +
                      preloadBytes);

    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

juce::String ModulatorSampler::getMemoryUsageText() const
{
    return juce::String(static_cast<double>(getMemoryUsage()) / 1024.0 / 1024.0, 2) + "MB";
}

double ModulatorSampler::getDiskUsage()
{
    double sum = 0.0;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSamplerVoice(i))
            sum += v->getDiskUsage();

    return sum * 100.0;
}

int ModulatorSampler::getDisplayedValue(const juce::Identifier& id) const
{
    if (id == juce::Identifier("RRGroup"))
        return displayedGroup;
    if (id == juce::Identifier("LoVel") || id == juce::Identifier("HiVel"))
        return displayedVelocity;
    return 0;
}

void ModulatorSampler::toggleDisplayedValue(const juce::Identifier& id, int value)
{
    auto toggle = [value](int& m) { m = m == -1 ? value : -1; };

    if (id == juce::Identifier("RRGroup"))
        toggle(displayedGroup);
    else if (id == juce::Identifier("LoVel") || id == juce::Identifier("HiVel"))
        toggle(displayedVelocity);
}

void ModulatorSampler::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    const int previous = lastBlockSize;
    ModulatorSynth::prepareToPlay(sampleRate, samplesPerBlock);

    if (samplesPerBlock > 0)
        lastBlockSize = samplesPerBlock;

    if (samplesPerBlock > 0 && samplesPerBlock != previous)
    {
        refreshMemoryUsage();

        if (envelopeFilter != nullptr && sampleRate > 0.0)
            envelopeFilter->prepare({sampleRate, samplesPerBlock, 2});
    }
}

void ModulatorSampler::rebuildEnvelopeFilter()
{
    if (envelopeFilter != nullptr)
        return;

    auto filter = std::make_unique<EnvelopeFilterBank>(true);
    filter->setOrder(lowPassEnvelopeOrder);

    if (getSampleRate() > 0.0)
        filter->prepare({getSampleRate(), juce::jmax(1, lastBlockSize), 2});

    const LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);
    envelopeFilter = std::move(filter);
}

void ModulatorSampler::renderBlock(juce::AudioBuffer<float>& output, const RunaEventBuffer& events)
{
    if (purged)
        return;

    if (timestretchOptions.mode == TimeVariant)
        for (auto* v : getActiveVoices())
            static_cast<ModulatorSamplerVoice*>(v)->setTimestretchRatio(timestretchRatio);

    ModulatorSynth::renderBlock(output, events);

    // a script's group states last until the end of the block
    if (numEventGroups > 0)
    {
        currentGroupState = eventGroupStack[static_cast<size_t>(numEventGroups - 1)].state;
        numEventGroups = 0;
    }
}

//==============================================================================
void ModulatorSampler::beforeEventHandling(const RunaEvent& m)
{
    if (m.isNoteOn() || m.isNoteOff())
    {
        if (m.isNoteOn())
        {
            auto& current = currentGroupState.currentGroup;

            if (useRoundRobin)
            {
                if (++current > rrGroupAmount)
                    current = 1;
            }
            else
            {
                for (int i = 0; i < numEventGroups; ++i)
                    if (eventGroupStack[static_cast<size_t>(i)].eventId == m.getEventId())
                    {
                        currentGroupState = eventGroupStack[static_cast<size_t>(i)].state;
                        break;
                    }
            }

            lastPlayedGroup.store(current, std::memory_order_relaxed);
        }

        const int note = m.getNoteNumber() + m.getTransposeAmount();

        if (juce::isPositiveAndBelow(note, 128))
            keyVelocities[static_cast<size_t>(note)].store(
                m.isNoteOn() ? static_cast<std::uint8_t>(juce::jlimit(0, 127, static_cast<int>(m.getVelocity()))) : 0,
                std::memory_order_relaxed);

        sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
    }

    if (!(m.isNoteOff() && oneShot))
        ModulatorSynth::beforeEventHandling(m);
}

bool ModulatorSampler::soundMatchesEvent(ModulatorSynthSound* sound, int channel, int note, float velocity)
{
    if (!ModulatorSynth::soundMatchesEvent(sound, channel, note, velocity))
        return false;

    auto* s = static_cast<ModulatorSamplerSound*>(sound);
    const int g = s->getRRGroup();

    if (!currentGroupState.useCurrentGroup)
    {
        // groups above 64 are never in the mask
        if (g < 1 || g > MaxNumGroups || (currentGroupState.groupMask & (std::uint64_t(1) << (g - 1))) == 0)
            return false;
    }
    else if (!crossfadeGroups && g != currentGroupState.currentGroup)
        return false;

    if (lazyLoading)
        return true;

    for (int i = 0; i < s->getNumMultiMicSamples(); ++i)
        if (auto* ss = s->getReferenceToSound(i))
            if (!ss->isPurged() && ss->getPreloadBuffer().getNumSamples() > 0)
                return true;

    return false;
}

void ModulatorSampler::handleRetriggeredNote(ModulatorSynthVoice* voice)
{
    switch (repeatMode)
    {
    case KillRetriggered:
        voice->killVoice();
        break;
    case ReleaseRetriggered:
        voice->stopNote(1.0f, true);
        break;
    case KeepNewestRetriggered:
        for (auto* v : getActiveVoices())
            if (v != voice && v->getCurrentlyPlayingNote() == voice->getCurrentlyPlayingNote() &&
                v->getStartTime() < voice->getStartTime())
                v->killVoice();
        break;
    default:
        break;
    }
}

void ModulatorSampler::handleNoteOff(const RunaEvent& m)
{
    if (oneShot)
        return;

    if (hasReleaseStart)
        for (auto* v : getActiveVoices())
            if (v->getCurrentEvent().getEventId() == m.getEventId())
                if (auto* sv = static_cast<ModulatorSamplerVoice*>(v); sv->getCurrentSamplerSound() != nullptr)
                    if (auto* first = sv->getCurrentSamplerSound()->getReferenceToSound(0);
                        first != nullptr && first->getReleaseStart() > 0)
                        sv->jumpToReleaseStart();

    ModulatorSynth::handleNoteOff(m);
}

void ModulatorSampler::beforeVoiceStart(int voiceIndex, const RunaEvent& e)
{
    ModulatorSynth::beforeVoiceStart(voiceIndex, e);

    auto* v = getSamplerVoice(voiceIndex);

    if (v == nullptr)
        return;

    auto& startChain = modChains[2];
    auto* chain = startChain.getChain();

    if (!chain->isBypassed() && chain->getModulatorHandler().hasActiveMods())
    {
        const float value = juce::jlimit(0.0f, 1.0f, startChain.getConstantVoiceValue());
        v->setSampleStartValue(value);
        sampleStartDisplay.store(value, std::memory_order_relaxed);
    }
    else
    {
        v->setSampleStartValue(-static_cast<float>(e.getStartOffset()));
        sampleStartDisplay.store(0.0, std::memory_order_relaxed);
    }

    if (timestretchOptions.mode != Disabled)
    {
        if (timestretchOptions.mode == TempoSynced)
            tempoSyncVoiceStart(voiceIndex);

        v->setTimestretchRatio(getTimestretchRatioForVoice(voiceIndex));
    }
}

float ModulatorSampler::getGroupGain(int) const noexcept
{
    if (crossfadeGroups)
    {
        auto* chain = modChains[3].getChain();
        return !chain->isBypassed() && chain->getModulatorHandler().hasActiveMods() ? currentCrossfadeGain : 1.0f;
    }

    if (groupGainsOn)
        return getRRGroupGain(currentGroupState.currentGroup);

    return 1.0f;
}

const float* ModulatorSampler::getCrossfadeModValues(int voiceIndex, int startSample, int numSamples, int groupIndex)
{
    juce::ignoreUnused(voiceIndex);

    // in mask mode the active groups share the tables; none active keeps the sound's own
    // with every group on (count 0) the sound's own group picks the table
    if (!currentGroupState.useCurrentGroup && currentGroupState.activeGroupCount > 0)
        groupIndex %= currentGroupState.activeGroupCount;

    if (!juce::isPositiveAndBelow(groupIndex, NumCrossfadeTables))
        return nullptr;

    auto& slot = modChains[3];
    auto* chain = slot.getChain();

    if (chain->isBypassed() || !chain->getModulatorHandler().hasActiveMods())
        return nullptr;

    auto* table = static_cast<SampleLookupTable*>(getCrossfadeTable(groupIndex));
    float* values = slot.getVoiceValuesForWriting(startSample);

    if (values == nullptr)
    {
        currentCrossfadeGain =
            table->getInterpolatedValue(juce::jlimit(0.0f, 1.0f, slot.getConstantValue()), juce::dontSendNotification);
        crossfadeDisplay.store(currentCrossfadeGain, std::memory_order_relaxed);
        return nullptr;
    }

    const float first = values[0];
    const float last = values[numSamples - 1];

    if (std::abs(first - last) >= 0.0001f)
    {
        for (int i = 0; i < numSamples; ++i)
            values[i] = table->getInterpolatedValue(juce::jlimit(0.0f, 1.0f, values[i]), juce::dontSendNotification);

        currentCrossfadeGain = 1.0f;
        crossfadeDisplay.store(values[numSamples - 1], std::memory_order_relaxed);
        return values - startSample;
    }

    currentCrossfadeGain = table->getInterpolatedValue(juce::jlimit(0.0f, 1.0f, first), juce::dontSendNotification);
    crossfadeDisplay.store(currentCrossfadeGain, std::memory_order_relaxed);
    return nullptr;
}

//==============================================================================
bool ModulatorSampler::preloadAllSamples()
{
    isPreloading = true;
    const int size = preloadSize == -1 || lazyLoading ? (lazyLoading ? 0 : -1) : preloadSize * preloadScaleFactor;
    bool ok = true;

    {
        ReadWriteSpinLock::ScopedTryReadLock sl(soundLock);

        for (int i = 0; sl.isLocked() && i < getNumSounds() && ok; ++i)
        {
            auto* s = dynamic_cast<ModulatorSamplerSound*>(getSound(i).get());

            if (s == nullptr)
                continue;

            for (int c = 0; c < s->getNumMultiMicSamples() && ok; ++c)
            {
                auto* ss = s->getReferenceToSound(c);

                if (ss == nullptr)
                    continue;

                // a pitch beyond what streaming can follow needs the whole sample
                const int soundSize =
                    size != 0 && s->getMaxPitchRatio() > StreamingSamplerVoice::maxStreamingPitch ? -1 : size;
                juce::String error;

                if (!ss->preloadSample(ss->hasActiveState() ? soundSize : 0, error))
                {
                    lastLoadingError = "Error at preloading sample " + error;
                    getMainController()->getDebugLogger().logStringMessage(lastLoadingError);
                    getMainController()->sendOverlayMessage(OverlayMessageBroadcaster::CustomErrorMessage,
                                                            lastLoadingError);
                    ok = false;
                }
            }
        }
    }

    isPreloading = false;

    if (!ok)
        return false;

    hasReleaseStart = false;

    for (auto* s : getSounds())
        if (auto* first = s->getReferenceToSound(0))
            hasReleaseStart = hasReleaseStart || first->getReleaseStart() > 0;

    refreshMemoryUsage();
    preloadPending.store(false);
    return true;
}

juce::Array<juce::WeakReference<Processor>> ModulatorSampler::collectSamplers(MainController* mc)
{
    juce::Array<juce::WeakReference<Processor>> samplers;

    if (mc == nullptr)
        return samplers;

    const LockHelpers::SafeLock sl(mc, LockHelpers::Type::IteratorLock);

    std::function<void(Processor*)> collect = [&](Processor* p)
    {
        if (p == nullptr)
            return;

        if (dynamic_cast<ModulatorSampler*>(p) != nullptr)
            samplers.add(p);

        for (int i = 0; i < p->getNumChildren(); ++i)
            collect(p->getChild(i));
    };

    collect(mc->getMainSynthChain());
    return samplers;
}

void ModulatorSampler::schedulePreload()
{
    if (getNumSounds() == 0)
        return;

    if (getMainController()->getSampleManager().isPreloadingSkipped())
    {
        preloadPending.store(true);
        return;
    }

    callOnLoadingThread(
        [](Processor* p)
        {
            static_cast<ModulatorSampler*>(p)->preloadAllSamples();
            return SafeFunctionCall::done;
        });
}

void ModulatorSampler::setPreloadSizeDirect(int newSize)
{
    if (newSize != 0 && newSize != preloadSize)
    {
        preloadSize = newSize;
        preloadAllSamples();
        return;
    }

    refreshMemoryUsage();
}

void ModulatorSampler::setPreloadScaleFactor(int f)
{
    f = juce::jmax(1, f);

    if (f == preloadScaleFactor)
        return;

    preloadScaleFactor = f;
    callOnLoadingThread(
        [](Processor* p)
        {
            auto* s = static_cast<ModulatorSampler*>(p);
            s->refreshPurgeJobs();
            s->preloadAllSamples();
            return SafeFunctionCall::done;
        });
}

void ModulatorSampler::setPurged(bool shouldBePurged, bool async)
{
    if (shouldBePurged == purged)
        return;

    getMainController()->getDebugLogger().logStringMessage(
        (shouldBePurged ? "**Purging samples** from " : "**Unpurging samples** from ") + getId());

    if (async)
    {
        callOnLoadingThread(
            [shouldBePurged](Processor* p)
            {
                auto* s = static_cast<ModulatorSampler*>(p);
                s->purged = shouldBePurged;

                for (auto* sound : s->getSounds())
                    sound->setPurged(shouldBePurged);

                s->preloadAllSamples();
                s->refreshMemoryUsage();
                return SafeFunctionCall::done;
            });
        return;
    }

    purged = shouldBePurged;

    for (auto* sound : getSounds())
        sound->setPurged(shouldBePurged);
}

void ModulatorSampler::setLazyLoading(bool shouldBeLazy, bool refresh)
{
    if (shouldBeLazy == lazyLoading)
        return;

    lazyLoading = shouldBeLazy;

    if (refresh)
        callOnLoadingThread(
            [](Processor* p)
            {
                auto* s = static_cast<ModulatorSampler*>(p);

                if (s->getNumSounds() > 0)
                    s->preloadAllSamples();

                s->refreshPurgeJobs();
                s->refreshMemoryUsage();
                return SafeFunctionCall::done;
            });
}

void ModulatorSampler::refreshPurgeJobs()
{
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSamplerVoice(i))
        {
            if (v->isActive())
                v->resetVoice();

            v->setLoaderBufferSize(preloadScaleFactor * bufferSize);
            v->setHasPurgeJob(lazyLoading);
        }
}

void ModulatorSampler::setReversed(bool shouldBeReversed)
{
    if (shouldBeReversed == reversed)
        return;

    callOnLoadingThread(
        [shouldBeReversed](Processor* p)
        {
            auto* s = static_cast<ModulatorSampler*>(p);
            s->reversed = shouldBeReversed;

            for (auto* sound : s->getSounds())
                sound->setReversed(shouldBeReversed);

            s->refreshMemoryUsage();
            return SafeFunctionCall::done;
        });
}

void ModulatorSampler::setRRGroupAmount(int n)
{
    rrGroupAmount = juce::jlimit(1, MaxNumGroups, n);
    allNotesOff(1, true);

    for (auto* s : getSounds())
        s->setMaxRRGroupIndex(rrGroupAmount);

    currentGroupState.currentGroup = juce::jlimit(1, rrGroupAmount, currentGroupState.currentGroup);
    refreshVoiceLimit();
}

bool ModulatorSampler::isNoteNumberMapped(int noteNumber) const
{
    for (auto* s : getSounds())
        if (s->appliesToNote(noteNumber))
            return true;

    return false;
}

//==============================================================================
bool ModulatorSampler::loadSampleMap(const PoolReference& r)
{
    juce::ValueTree tree;
    auto& project = getMainController()->getSampleManager().getProjectHandler();

    // a loose map file wins over the embedded one
    auto file = r.getFile();

    if (!file.existsAsFile() && r.isEmbeddedReference())
        file = r.getFileForHandler(project, FileHandlerBase::SampleMaps);

    if (file.existsAsFile())
        tree = PoolHelpers::readSampleMapFile(file);
    else if (auto* pools = project.getPoolCollection())
    {
        if (auto item = pools->getSampleMapPool().loadFromReference(r, PoolLoadMode::CacheWeak))
            tree = item.getData()->createCopy();
    }

    if (!tree.isValid() || !tree.hasType("samplemap"))
        return false;

    sampleMap->load(tree);
    sampleMap->setReference(r);
    return true;
}

void ModulatorSampler::reloadSampleMap()
{
    const auto r = sampleMap->getReference();

    if (r.isValid())
        loadSampleMap(r);
}

juce::ValueTree ModulatorSampler::createSampleTreeFromFile(const juce::File& f)
{
    auto* pools = getMainController()->getSampleManager().getProjectHandler().getPoolCollection();
    auto* pool = pools != nullptr ? pools->getSamplerSoundPool() : nullptr;
    auto& formats = pool != nullptr ? pool->afm : StreamingSamplerSoundPool::getDefaultFormatManager();

    const auto reader = CheckedAudioReader::open(formats, f);

    if (reader == nullptr)
        return {};

    juce::ValueTree s("sample");
    s.copyPropertiesFrom(createSamplePropertiesFromMetadata(reader->metadataValues), nullptr);

    const PoolReference ref(getMainController(), f.getFullPathName(), FileHandlerBase::Samples);
    s.setProperty("FileName", ref.getReferenceString(), nullptr);
    return s;
}

//==============================================================================
bool ModulatorSampler::killAllVoicesAndCall(const SafeFunctionCall::Function& job, bool restrictToLoadingThread)
{
    auto* mc = getMainController();
    auto& ks = mc->getKillStateHandler();
    const auto thread = ks.getCurrentThread();

    const bool threadAllowed =
        thread == ThreadRole::SampleLoadingThread || (!restrictToLoadingThread && thread == ThreadRole::MessageThread);

    if (threadAllowed && getNumActiveVoices() == 0)
    {
        job(this);
        return true;
    }

    ++numPendingJobs;
    auto counted = [this, job](Processor* p)
    {
        const auto status = job(p);
        --numPendingJobs;
        return status;
    };

    const bool ran = ks.killVoicesAndCall(this, counted, ThreadRole::SampleLoadingThread);

    return ran || numPendingJobs.load() > 0;
}

bool ModulatorSampler::callAsyncIfJobsPending(const SafeFunctionCall::Function& job)
{
    // behind this sampler's jobs and the sample manager's queued preloads
    if (hasPendingJobs() || getMainController()->getSampleManager().hasQueuedFunction(this))
    {
        ++numPendingJobs;
        auto counted = [this, job](Processor* p)
        {
            const auto status = job(p);
            --numPendingJobs;
            return status;
        };
        return getMainController()->getKillStateHandler().killVoicesAndCall(this, counted,
                                                                            ThreadRole::SampleLoadingThread);
    }

    return killAllVoicesAndCall(job);
}

//==============================================================================
bool ModulatorSampler::setCurrentGroupIndex(int groupIndex)
{
    if (!isValidGroupIndex(groupIndex))
        return false;

    currentGroupState.currentGroup = groupIndex;
    return true;
}

void ModulatorSampler::pushEventGroup(const EventGroupEntry& e) noexcept
{
    // with every slot in use, later entries overwrite the one past the last searched
    eventGroupStack[static_cast<size_t>(numEventGroups)] = e;
    numEventGroups = juce::jmin(numEventGroups + 1, MaxNumEventGroups);
}

ModulatorSampler::EventGroupEntry* ModulatorSampler::startFreshEventGroup(int eventId) noexcept
{
    if (eventId == -1)
        return nullptr;

    EventGroupEntry fresh;
    fresh.eventId = eventId;
    const int slot = numEventGroups;
    pushEventGroup(fresh);
    currentGroupState = fresh.state;
    return &eventGroupStack[static_cast<size_t>(slot)];
}

bool ModulatorSampler::setActiveGroupForEventId(int group, int eventId)
{
    if (group > rrGroupAmount)
        return false;

    if (eventId == -1)
    {
        currentGroupState.currentGroup = group;
        return true;
    }

    EventGroupEntry e;
    e.eventId = eventId;
    e.state.currentGroup = group;
    pushEventGroup(e);
    return true;
}

void ModulatorSampler::applyMultiGroupIndex(GroupState& state, int group, bool enabled) noexcept
{
    if (group == -1)
    {
        state.groupMask = enabled ? ~std::uint64_t(0) : 0;
        state.useCurrentGroup = !enabled;
        state.activeGroupCount = 0;
        return;
    }

    // groups above 64 change no bit
    if (group >= 1 && group <= MaxNumGroups)
    {
        const auto bit = std::uint64_t(1) << (group - 1);

        if (enabled)
            state.groupMask |= bit;
        else
            state.groupMask &= ~bit;
    }

    if (enabled)
        state.useCurrentGroup = false;
    else if (state.groupMask == 0)
        state.useCurrentGroup = true;

    state.activeGroupCount = juce::jmax(0, state.activeGroupCount + (enabled ? 1 : -1));
}

bool ModulatorSampler::setMultiGroupIndex(int group, bool enabled, int eventId)
{
    auto* entry = startFreshEventGroup(eventId);

    applyMultiGroupIndex(currentGroupState, group, enabled);

    if (entry != nullptr)
        applyMultiGroupIndex(entry->state, group, enabled);

    return group == -1 || group - 1 < rrGroupAmount;
}

bool ModulatorSampler::setMultiGroupIndices(const int* slots, int count, int eventId)
{
    auto* entry = startFreshEventGroup(eventId);

    const auto apply = [slots, count](GroupState& state)
    {
        for (int i = 0; i < MaxNumGroups; ++i)
        {
            const auto bit = std::uint64_t(1) << i;

            if (slots[i] == -1)
            {
                state.groupMask &= ~bit;

                if (state.groupMask == 0)
                    state.useCurrentGroup = true;
            }
            else
            {
                state.groupMask |= bit;
                state.useCurrentGroup = false;
            }
        }

        state.activeGroupCount = juce::jmax(0, count);
    };

    apply(currentGroupState);

    if (entry != nullptr)
        apply(entry->state);

    return true;
}

void ModulatorSampler::addEventGroup(int eventId, int group)
{
    if (group != -1)
    {
        setActiveGroupForEventId(group, eventId);
        return;
    }

    EventGroupEntry e;
    e.eventId = eventId;
    e.state = currentGroupState;
    pushEventGroup(e);
}

int ModulatorSampler::getGroupForEvent(int eventId) const
{
    if (eventId != -1)
        for (int i = numEventGroups; --i >= 0;)
            if (eventGroupStack[static_cast<size_t>(i)].eventId == eventId)
                return eventGroupStack[static_cast<size_t>(i)].state.currentGroup;

    return currentGroupState.currentGroup;
}

void ModulatorSampler::setRRGroupVolume(int groupIndex, float linearGain)
{
    const int index = (groupIndex == -1 ? currentGroupState.currentGroup : groupIndex) - 1;

    if (!juce::isPositiveAndBelow(index, MaxNumGroups))
        return;

    groupGains[static_cast<size_t>(index)] = linearGain;
    groupGainsOn = true;
}

float ModulatorSampler::getRRGroupGain(int groupIndex) const
{
    const int index = groupIndex - 1;
    return juce::isPositiveAndBelow(index, MaxNumGroups) ? groupGains[static_cast<size_t>(index)] : 1.0f;
}

void ModulatorSampler::refreshRRMap()
{
    for (auto& row : rrMap)
        row.fill(0);

    for (auto* s : getSounds())
    {
        const auto& d = s->getData();
        const int loKey = juce::jlimit(0, 127, static_cast<int>(d.getProperty("LoKey", 0)));
        const int hiKey = juce::jlimit(0, 127, static_cast<int>(d.getProperty("HiKey", 127)));
        const int loVel = juce::jlimit(0, 127, static_cast<int>(d.getProperty("LoVel", 0)));
        const int hiVel = juce::jlimit(0, 127, static_cast<int>(d.getProperty("HiVel", 127)));

        for (int n = loKey; n <= hiKey; ++n)
            for (int v = loVel; v <= hiVel; ++v)
            {
                auto& c = rrMap[static_cast<size_t>(n)][static_cast<size_t>(v)];

                if (c < 255)
                    ++c;
            }
    }
}

int ModulatorSampler::getNumGroupsFor(int noteNumber, int velocity) const
{
    if (!juce::isPositiveAndBelow(noteNumber, 128) || !juce::isPositiveAndBelow(velocity, 128))
        return -1;

    return rrMap[static_cast<size_t>(noteNumber)][static_cast<size_t>(velocity)];
}

//==============================================================================
void ModulatorSampler::setChannelEnabled(int channelIndex, bool shouldBeEnabled)
{
    if (!juce::isPositiveAndBelow(channelIndex, numChannels))
        return;

    channelData[static_cast<size_t>(channelIndex)].enabled = shouldBeEnabled;
    refreshAfterPurge();
    asyncPurger.triggerAsyncUpdate();
}

ModulatorSampler::AsyncPurger::~AsyncPurger()
{
    cancelPendingUpdate();
    stopTimer();
}

void ModulatorSampler::AsyncPurger::handleAsyncUpdate()
{
    // the flags of the channels switched meanwhile, then the data they ask for
    sampler.refreshAfterPurge();
    sampler.schedulePreload();
}

void ModulatorSampler::AsyncPurger::timerCallback()
{
    stopTimer();
    triggerAsyncUpdate();
}

void ModulatorSampler::refreshAfterPurge()
{
    bool anyEnabled = false;

    for (int i = 0; i < numChannels; ++i)
        anyEnabled = anyEnabled || channelData[static_cast<size_t>(i)].enabled;

    // a sound with no loaded channel left is purged as a whole
    for (auto* s : getSounds())
    {
        if (!anyEnabled)
        {
            s->setPurged(true);
            continue;
        }

        if (s->isPurged())
            continue;

        for (int c = 0; c < juce::jmin(numChannels, s->getNumMultiMicSamples()); ++c)
            s->setChannelPurged(c, !channelData[static_cast<size_t>(c)].enabled);
    }

    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

//==============================================================================
void ModulatorSampler::setTimestretchRatio(double newRatio)
{
    timestretchRatio = juce::jlimit(0.0625, 2.0, newRatio);
}

double ModulatorSampler::getTimestretchRatio() const
{
    return getTimestretchRatioForVoice(polyHandler.isEnabled() ? polyHandler.getRawVoiceIndex() : -1);
}

double ModulatorSampler::getTimestretchRatioForVoice(int voiceIndex) const
{
    if (timestretchOptions.mode == Disabled)
        return 1.0;

    if (tempoSyncer.enabled != 0)
    {
        const double bpm = tempoSyncer.getBpm();

        auto ratioOf = [bpm](const TempoSyncer::Data& d) { return juce::jmin(2.0, bpm / d.sampleTempo); };

        if (juce::isPositiveAndBelow(voiceIndex, NumMaxVoices))
        {
            const auto& d = tempoSyncer.data[static_cast<size_t>(voiceIndex)];

            if (d.sampleTempo != 0.0)
                return ratioOf(d);
        }
        else
        {
            for (const auto& d : tempoSyncer.data)
                if (d.sampleTempo != 0.0)
                    return ratioOf(d);
        }
    }

    return timestretchRatio;
}

void ModulatorSampler::tempoSyncVoiceStart(int voiceIndex)
{
    if (!juce::isPositiveAndBelow(voiceIndex, NumMaxVoices) || soundsToStart.size() == 0)
        return;

    auto* sound = dynamic_cast<ModulatorSamplerSound*>(soundsToStart[0]);
    auto* first = sound != nullptr ? sound->getReferenceToSound(0) : nullptr;

    if (first == nullptr || first->getSampleRate() <= 0.0)
        return;

    double q = sound->getNumQuarters();

    if (q == 0.0)
        q = timestretchOptions.numQuarters;

    const double length = first->getSampleLength();
    const double duration = length / first->getSampleRate();

    if (duration <= 0.0)
        return;

    if (q == 0.0)
        q = std::pow(2.0, std::round(std::log2(duration / (60.0 / tempoSyncer.getBpm()))));

    auto& d = tempoSyncer.get(voiceIndex);
    d.sampleTempo = 60.0 / (duration / q);
    d.numSamples = length;
    d.numQuarters = q;
}

void ModulatorSampler::setTimestretchOptions(const TimestretchOptions& o)
{
    timestretchOptions = o;

    callOnLoadingThread(
        [](Processor* p)
        {
            static_cast<ModulatorSampler*>(p)->applyTimestretchToVoices();
            return SafeFunctionCall::done;
        });
}

void ModulatorSampler::applyTimestretchToVoices()
{
    const bool synced = timestretchOptions.mode == TempoSynced;
    tempoSyncer.enabled = synced ? 1 : 0;

    if (synced)
    {
        tempoSyncer.forEachCurrentVoice([](TempoSyncer::Data& d) { d.flag = 1; });
        polyHandler.setEnabled(true);

        if (!tempoListenerRegistered)
        {
            getMainController()->addTempoListener(&tempoSyncer);
            tempoListenerRegistered = true;
        }
    }
    else
    {
        polyHandler.setEnabled(false);
        polyHandler.setVoiceIndex(-1);

        if (tempoListenerRegistered)
        {
            getMainController()->removeTempoListener(&tempoSyncer);
            tempoListenerRegistered = false;
        }
    }

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSamplerVoice(i))
            v->setTimestretchOptions(timestretchOptions.mode, timestretchOptions.preferredEngine,
                                     timestretchOptions.skipLatency, timestretchOptions.tonality);
}

void ModulatorSampler::setTimestretchMode(int mode)
{
    if (mode == timestretchOptions.mode)
        return;

    auto o = timestretchOptions;
    o.mode = mode;
    setTimestretchOptions(o);
}

void ModulatorSampler::nonRealtimeModeChanged(bool isNonRealtime)
{
    nonRealtime = isNonRealtime;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = getSamplerVoice(i))
            v->setNonRealtime(isNonRealtime);
}

void ModulatorSampler::setSortByRRGroup(bool shouldSort)
{
    if (shouldSort == sortByGroup)
        return;

    LockHelpers::SafeLock al(getMainController(), LockHelpers::Type::AudioLock, isLive());
    sortByGroup = shouldSort;

    if (shouldSort)
        soundCollector = std::make_unique<GroupedRoundRobinCollector>(*this);
    else
        soundCollector = nullptr;
}

juce::ValueTree ModulatorSampler::saveToValueTree() const
{
    auto v = ModulatorSynth::saveToValueTree();

    for (const auto* id : {"PreloadSize", "BufferSize", "VoiceAmount", "SamplerRepeatMode", "RRGroupAmount",
                           "PitchTracking", "OneShot", "CrossfadeGroups", "Purged", "Reversed"})
        v.setProperty(id, getAttribute(getParameterIndex(juce::Identifier(id))), nullptr);

    v.setProperty("NumChannels", numChannels, nullptr);
    v.setProperty("UseStaticMatrix", useStaticMatrix, nullptr);

    juce::ValueTree channels("channels");

    for (int i = 0; i < numChannels; ++i)
        channels.appendChild(channelData[static_cast<size_t>(i)].exportAsValueTree(), nullptr);

    v.appendChild(channels, nullptr);

    if (timestretchOptions.mode != Disabled)
        v.appendChild(timestretchOptions.exportAsValueTree(), nullptr);

    for (int i = 0; i < NumCrossfadeTables; ++i)
        v.setProperty("Group" + juce::String(i) + "Table", getCrossfadeTable(i)->exportData(), nullptr);

    const auto& r = sampleMap->getReference();
    const auto& data = sampleMap->getValueTree();

    if ((!r.isValid(true) && data.getNumChildren() > 0) || sampleMap->hasUnsavedChanges())
        v.appendChild(data.createCopy(), nullptr);
    else if (r.isValid(true))
        v.setProperty("SampleMapID", r.getReferenceString(), nullptr);

    return v;
}

void ModulatorSampler::loadFromValueTree(const juce::ValueTree& v)
{
    getMainController()->getSampleManager().setLoadingMessage("Loading " + getId());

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

    const int channels = v.getProperty("NumChannels", 1);

    if (channels != numChannels)
        setNumChannels(channels);

    const auto channelTree = v.getChildWithName("channels");

    for (int i = 0; i < numChannels && i < channelTree.getNumChildren(); ++i)
        channelData[static_cast<size_t>(i)].restoreFromValueTree(channelTree.getChild(i));

    setVoiceAmount(v.getProperty("VoiceAmount", voiceAmount));
    set(Reversed, false);
    set(SamplerRepeatMode, 0);
    set(Purged, false);

    const auto embedded = v.getChildWithName("samplemap");

    if (embedded.isValid())
    {
        const auto copy = embedded.createCopy();
        callOnLoadingThread(
            [copy](Processor* p)
            {
                auto* s = static_cast<ModulatorSampler*>(p);
                s->getSampleMap()->load(copy);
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
    o.restoreFromValueTree(v.getChildWithName("TimestretchOptions"));
    setTimestretchOptions(o);

    for (int i = 0; i < NumCrossfadeTables; ++i)
        getCrossfadeTable(i)->restoreData(v.getProperty("Group" + juce::String(i) + "Table").toString());

    ModulatorSynth::loadFromValueTree(v);
}

} // namespace runa
