#include "modules/sampler/ModulatorSampler.h"

#include "modules/sampler/ModulatorSamplerVoice.h"

#include "core/util/CheckedAudioReader.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"
#include "resources/pools/PoolHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <regex>

namespace runa
{

//==============================================================================
void ModulatorSampler::TimestretchOptions::fromJSON(const juce::var& obj)
{
    auto* d = obj.getDynamicObject();

    if (d == nullptr)
        return;

    const auto& p = d->getProperties();

    if (p.contains("Tonality"))
        tonality = static_cast<double>(p["Tonality"]);
    if (p.contains("SkipLatency"))
        skipLatency = static_cast<bool>(p["SkipLatency"]);
    if (p.contains("NumQuarters"))
        numQuarters = static_cast<double>(p["NumQuarters"]);
    if (p.contains("PreferredEngine"))
        engineId = p["PreferredEngine"].toString();
    if (p.contains("Mode"))
    {
        const int index = getModeNames().indexOf(p["Mode"].toString());

        if (index >= 0)
            mode = static_cast<Mode>(index);
    }
}

juce::var ModulatorSampler::TimestretchOptions::toJSON() const
{
    auto* d = new juce::DynamicObject();
    d->setProperty("Tonality", tonality);
    d->setProperty("SkipLatency", skipLatency);
    d->setProperty("Mode", getModeNames()[static_cast<int>(mode)]);
    d->setProperty("NumQuarters", numQuarters);
    d->setProperty("PreferredEngine", engineId);
    return juce::var(d);
}

//==============================================================================
// Starts the sounds of the lowest group that has any for the note.
struct ModulatorSampler::GroupedCollector : public ModulatorSynth::SoundCollectorBase
{
    explicit GroupedCollector(ModulatorSampler& s) : sampler(s) {}

    void collectSounds(const RunaEvent& m, SoundStack& soundsToStart) override
    {
        const int note = static_cast<int>(m.getNoteNumber()) + m.getTransposeAmount();
        const int group = sampler.getGroupForEvent(m.getEventId());

        for (int i = 0; i < sampler.getNumSounds(); ++i)
        {
            auto* s = static_cast<ModulatorSamplerSound*>(sampler.getSound(i).get());

            if (s != nullptr && s->getRRGroup() == group && s->appliesToNote(note) &&
                s->appliesToVelocity(m.getValue()))
                soundsToStart.insertWithoutSearch(s);
        }
    }

    ModulatorSampler& sampler;
};

//==============================================================================
ModulatorSampler::ModulatorSampler(MainController* mc, const juce::String& id, int numVoices)
    : ModulatorSynth(mc, id, numVoices), sampleMap(std::make_unique<SampleMap>(*this)),
      rrMap(128, std::array<std::uint8_t, 128>{})
{
    groupGains.fill(1.0f);
    channels.push_back({});
    finishChainSetup();

    for (int i = 0; i < numVoices; ++i)
        addVoice(new ModulatorSamplerVoice(this));
}

void ModulatorSampler::voiceStarted(ModulatorSamplerSound* s) noexcept
{
    lastStartedSound.store(s);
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

juce::ReferenceCountedArray<ModulatorSamplerSound>
ModulatorSampler::selectSounds(const juce::String& selection,
                               const juce::ReferenceCountedArray<ModulatorSamplerSound>& current) const
{
    enum class Kind
    {
        Replace,
        Add,
        Subtract
    };

    auto kind = Kind::Replace;
    auto rest = selection;

    if (rest.startsWith("sub:"))
    {
        kind = Kind::Subtract;
        rest = rest.substring(4);
    }
    else if (rest.startsWith("add:"))
    {
        kind = Kind::Add;
        rest = rest.substring(4);
    }

    juce::ReferenceCountedArray<ModulatorSamplerSound> matches;

    if (rest.contains("&"))
    {
        std::vector<juce::ReferenceCountedArray<ModulatorSamplerSound>> parts;

        for (const auto& part : juce::StringArray::fromTokens(rest, "&", ""))
            parts.push_back(selectSounds(part, {}));

        if (!parts.empty())
            for (auto* s : parts.front())
            {
                bool inAll = true;

                for (const auto& p : parts)
                    inAll = inAll && p.contains(s);

                if (inAll)
                    matches.addIfNotAlreadyThere(s);
            }
    }
    else
    {
        try
        {
            const std::regex re(rest.toStdString(), std::regex::ECMAScript);

            for (auto* s : getSounds())
                if (std::regex_search(s->getPropertyAsString("FileName").toStdString(), re))
                    matches.add(s);
        }
        catch (const std::exception&)
        {
            matches.clear();
        }
    }

    auto result = kind == Kind::Replace ? juce::ReferenceCountedArray<ModulatorSamplerSound>() : current;

    for (auto* s : matches)
    {
        if (kind == Kind::Subtract)
            result.removeObject(s);
        else
            result.addIfNotAlreadyThere(s);
    }

    return result;
}

void ModulatorSampler::rebuildSounds(const juce::ValueTree& map)
{
    {
        LockHelpers::SafeLock al(getMainController(), LockHelpers::Type::AudioLock, isLive());
        ReadWriteSpinLock::ScopedWriteLock sl(soundLock);

        for (auto* s : getSounds())
            s->setRemovedFromSampler();

        clearSounds();

        int maxGroup = 1;

        for (auto c : map)
        {
            if (!c.hasType("sample"))
                continue;

            auto* s = new ModulatorSamplerSound(sampleMap.get(), c);
            maxGroup = juce::jmax(maxGroup, static_cast<int>(s->getSampleProperty("RRGroup")));
            addSound(s);
        }

        rrGroupAmount =
            juce::jlimit(1, MaxNumGroups, juce::jmax(maxGroup, static_cast<int>(map.getProperty("RRGroupAmount", 1))));

        for (auto* s : getSounds())
            s->setMaxRRGroupIndex(rrGroupAmount);
        currentRRGroup = juce::jlimit(1, rrGroupAmount, currentRRGroup);

        channels.clear();

        for (const auto& suffix : juce::StringArray::fromTokens(map.getProperty("MicPositions").toString(), ";", ""))
            if (suffix.isNotEmpty())
                channels.push_back({suffix.trim(), true});

        if (channels.empty())
            channels.push_back({});
    }

    refreshRRMap();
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

juce::ValueTree ModulatorSampler::parseSampleFile(const juce::File& f)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    const auto reader = CheckedAudioReader::open(formats, f);

    if (reader == nullptr)
        return {};

    juce::ValueTree s("sample");
    const auto& meta = reader->metadataValues;

    s.setProperty("FileName", f.getFullPathName(), nullptr);
    s.setProperty("Root", meta.getValue("MidiUnityNote", "64").getIntValue(), nullptr);
    s.setProperty("SampleStart", 0, nullptr);
    s.setProperty("SampleEnd", static_cast<juce::int64>(reader->lengthInSamples), nullptr);

    if (meta.getValue("NumSampleLoops", "0").getIntValue() > 0)
    {
        s.setProperty("LoopEnabled", true, nullptr);
        s.setProperty("LoopStart", meta.getValue("Loop0Start", "0").getLargeIntValue(), nullptr);
        s.setProperty("LoopEnd", meta.getValue("Loop0End", "0").getLargeIntValue(), nullptr);
    }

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
    if (hasPendingJobs())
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

    currentRRGroup = groupIndex;
    return true;
}

void ModulatorSampler::addEventGroup(int eventId, int group)
{
    if (eventGroups.size() >= static_cast<size_t>(MaxNumEventGroups))
        eventGroups.erase(eventGroups.begin());

    eventGroups.push_back({eventId, multiGroupMask, group});
}

int ModulatorSampler::getGroupForEvent(int eventId) const
{
    if (eventId != -1)
        for (auto it = eventGroups.rbegin(); it != eventGroups.rend(); ++it)
            if (it->eventId == eventId)
                return it->group;

    return currentRRGroup;
}

void ModulatorSampler::setMultiGroupIndex(int groupIndex, bool enabled)
{
    if (groupIndex == -1)
    {
        multiGroupMask = enabled ? ~std::uint64_t(0) : 0;
        numEnabledGroups = 0;
        return;
    }

    if (groupIndex < 1 || groupIndex > MaxNumGroups)
        return;

    const auto bit = std::uint64_t(1) << (groupIndex - 1);

    if (enabled)
        multiGroupMask |= bit;
    else
        multiGroupMask &= ~bit;

    numEnabledGroups = juce::jmax(0, numEnabledGroups + (enabled ? 1 : -1));
}

void ModulatorSampler::setMultiGroupMask(std::uint64_t mask, int numValues)
{
    multiGroupMask = mask;
    numEnabledGroups = juce::jmax(0, numValues);
}

void ModulatorSampler::setRRGroupVolume(int groupIndex, float linearGain)
{
    const int index = (groupIndex == -1 ? currentRRGroup : groupIndex) - 1;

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
    if (!juce::isPositiveAndBelow(channelIndex, juce::jmin(MaxNumPurgeableChannels, static_cast<int>(channels.size()))))
        return;

    channels[static_cast<size_t>(channelIndex)].enabled = shouldBeEnabled;
    refreshAfterPurge();
}

void ModulatorSampler::refreshAfterPurge()
{
    bool anyEnabled = false;

    for (const auto& c : channels)
        anyEnabled = anyEnabled || c.enabled;

    // a sound with no loaded channel left is purged as a whole
    if (!anyEnabled)
        for (auto* s : getSounds())
            s->setPurged(true);

    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

//==============================================================================
void ModulatorSampler::setTimestretchRatio(double newRatio)
{
    timestretchRatio = juce::jlimit(0.0625, 2.0, newRatio);
}

void ModulatorSampler::setSortByRRGroup(bool shouldSort)
{
    if (shouldSort == sortByGroup)
        return;

    LockHelpers::SafeLock al(getMainController(), LockHelpers::Type::AudioLock, isLive());
    sortByGroup = shouldSort;

    if (shouldSort)
        soundCollector = std::make_unique<GroupedCollector>(*this);
    else
        soundCollector = nullptr;
}

juce::ValueTree ModulatorSampler::saveToValueTree() const
{
    auto v = ModulatorSynth::saveToValueTree();
    const auto& r = sampleMap->getReference();

    if (r.isValid(true))
        v.setProperty("SampleMapID", r.getReferenceString(), nullptr);

    return v;
}

void ModulatorSampler::loadFromValueTree(const juce::ValueTree& v)
{
    ModulatorSynth::loadFromValueTree(v);

    const auto id = v.getProperty("SampleMapID").toString();

    if (id.isEmpty())
        return;

    // a stored state names a map of the project or an expansion, never a file elsewhere
    const PoolReference r(getMainController(), id, FileHandlerBase::SampleMaps);

    if (!r.isAbsoluteFile())
        loadSampleMap(r);
}

} // namespace runa
