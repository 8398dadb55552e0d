/*
 * Turns a sample map reference into the items of an audio-file slot. parse() finds the file
 * handler, loads the map through its pool and passes a copy to createItemsFromSampleMap(). That
 * method picks a data provider for monolith or single-file audio, loads the audio of each sample
 * and has applySampleProperties() work gain, tuning, range and loop into the item. Loaded audio
 * may be shared with other users, so a step that changes it goes through makeOwnCopy() first.
 */
#include "resources/pools/XYZSampleMapProvider.h"

#include "core/util/StoredNumber.h"
#include "ui/data/XYZSampleMapEditor.h"

#include "core/util/Balance.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/MonolithFileLocator.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"

#include <cmath>
#include <limits>

namespace runa
{

namespace xyz_sample_map_cpp
{

using SampleReference = MultiChannelAudioBuffer::SampleReference;

// Replaces the item's sample by a copy, so pooled audio stays unchanged.
void makeOwnCopy(MultiChannelAudioBuffer::XYZItem& item, bool& isOwnCopy)
{
    // The flag lets several steps call this in turn while the audio is duplicated at most once per
    // item. item.data must not be null; applySampleProperties() checks that before its first step.
    if (isOwnCopy)
        return;

    SampleReference::Ptr copy = new SampleReference(true, item.data->reference);
    copy->result = item.data->result;
    copy->buffer.makeCopyOf(item.data->buffer);
    copy->loopRange = item.data->loopRange;
    copy->sampleRate = item.data->sampleRate;
    item.data = copy;
    isOwnCopy = true;
}

// Keeps the low eight bits of the stored number and reads them as signed, so 127 stays 127 while
// 200 becomes -56.
int signedByte(const juce::var& v)
{
    return static_cast<int>(static_cast<juce::int8>(StoredNumber::toInt(v)));
}

// Picks the handler in a fixed order: the expansion the reference names, then the current
// expansion, then the project. The result is null only without a controller, and callers check for
// that.
FileHandlerBase* handlerForReference(MainController* mc, const juce::String& reference)
{
    if (mc == nullptr)
        return nullptr;

    if (auto* expansions = mc->getExpansionHandlerIfAlive())
    {
        if (auto* e = expansions->getExpansionForWildcardReference(reference))
            return e;

        if (auto* e = expansions->getCurrentExpansion())
            return e;
    }

    return &mc->getSampleManager().getProjectHandler();
}

constexpr const char* monolithKeyPrefix = "{MONOLITH::";

/** A monolith sample arrives cut to its range: the range properties become
    relative to the cut, so nothing is cut twice. */
juce::ValueTree relativeToCut(const juce::ValueTree& sample)
{
    auto copy = sample.createCopy();
    const int start = StoredNumber::toInt(sample.getProperty("SampleStart", 0));
    const int end = StoredNumber::toInt(sample.getProperty("SampleEnd", 0));

    // MonolithDataProvider::loadFile() reads the whole sample for such a range, so the stored
    // positions already fit the audio and stay as they are.
    if (end <= start)
        return copy;

    // differences of stored positions are held in the int range
    const auto relative = [start](int position)
    {
        return static_cast<int>(
            juce::jlimit<juce::int64>(0, std::numeric_limits<int>::max(), juce::int64(position) - start));
    };

    // With SampleStart 1000, SampleEnd 5000 and a loop from 2000 to 4000, the copy holds 0, 4000,
    // 1000 and 3000. A loop point before the start becomes 0, and an absent one stays absent.
    copy.setProperty("SampleStart", 0, nullptr);
    copy.setProperty("SampleEnd", relative(end), nullptr);

    for (const auto* id : {"LoopStart", "LoopEnd"})
        if (sample.hasProperty(id))
            copy.setProperty(id, relative(StoredNumber::toInt(sample.getProperty(id))), nullptr);

    return copy;
}

} // namespace xyz_sample_map_cpp

//==============================================================================
XYZSampleMapProvider::FileBasedDataProvider::FileBasedDataProvider(XYZSampleMapProvider* p) : provider(p)
{
    formatManager.registerBasicFormats();
}

MultiChannelAudioBuffer::SampleReference::Ptr
XYZSampleMapProvider::FileBasedDataProvider::loadFile(const juce::String& referenceString)
{
    return loadAbsoluteFile(parseFileReference(referenceString), referenceString);
}

juce::File XYZSampleMapProvider::FileBasedDataProvider::parseFileReference(const juce::String& referenceString) const
{
    auto* p = provider.get();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;

    // An empty reference names no file, so it is answered before a PoolReference is built from it.
    // If the provider is gone, other references are resolved with a null controller.
    if (referenceString.isEmpty())
        return {};

    return PoolReference(mc, referenceString, FileHandlerBase::Samples).getFile();
}

//==============================================================================
XYZSampleMapProvider::MonolithDataProvider::MonolithDataProvider(XYZSampleMapProvider* p, const juce::ValueTree& map)
    : provider(p), sampleMap(map.createCopy())
{
    formatManager.registerBasicFormats();

    auto* handler = xyz_sample_map_cpp::handlerForReference(p->getMainController(), {});
    auto* pools = handler != nullptr ? handler->getPoolCollection() : nullptr;
    auto* pool = pools != nullptr ? pools->getSamplerSoundPool() : nullptr;

    // Throwing abandons the construction, so no half-built provider reaches
    // createItemsFromSampleMap(). parse() turns the juce::Result into false. Past this check
    // handler is known to be non-null too, which the locator code below relies on.
    if (pool == nullptr)
        throw juce::Result::fail("No sample pool");

    // A monolith the pool already knows under this id is reused; otherwise one is created from the
    // files located for the map, with the handler's Samples folder added to the search.
    monolithInfo = pool->findMonolithInfo(MonolithFileLocator::getIdFromValueTree(sampleMap));

    if (monolithInfo == nullptr)
    {
        MonolithFileLocator locator(sampleMap);
        locator.addSampleDirectory(handler->getSubDirectory(FileHandlerBase::Samples));
        monolithInfo = pool->createMonolithInfo(sampleMap, locator.getAllFiles());
    }
}

MultiChannelAudioBuffer::SampleReference::Ptr
XYZSampleMapProvider::MonolithDataProvider::loadFile(const juce::String& referenceString)
{
    using SampleReference = MultiChannelAudioBuffer::SampleReference;

    // createItemsFromSampleMap() puts the map's id in front of the name to keep cache keys apart.
    // The monolith knows the bare name, so "{MONOLITH::id}kick.wav" is looked up as "kick.wav".
    // The full key is still what the returned reference carries.
    const auto fileName = referenceString.startsWith(xyz_sample_map_cpp::monolithKeyPrefix)
                              ? referenceString.fromFirstOccurrenceOf("}", false, false)
                              : referenceString;
    int index = -1;

    for (int i = 0; i < monolithInfo->getNumSamplesInMonolith(); ++i)
        if (monolithInfo->getFileName(0, i) == fileName)
        {
            index = i;
            break;
        }

    if (index < 0)
    {
        SampleReference::Ptr failed = new SampleReference(false, referenceString);
        failed->result = juce::Result::fail(fileName + " not found");
        return failed;
    }

    SampleReference::Ptr s = new SampleReference(true, referenceString);
    s->sampleRate = monolithInfo->getMonolithSampleRate(index);

    std::unique_ptr<juce::AudioFormatReader> reader(monolithInfo->createFallbackReader(index, 0));

    if (reader == nullptr)
        return s;

    // The monolith index doubles as the child index in the map, so both must list the samples in
    // the same order. The map is a private copy, which keeps later edits of the caller's tree from
    // shifting it.
    const auto sample = sampleMap.getChild(index);
    const auto length = reader->lengthInSamples;
    auto start = static_cast<juce::int64>(StoredNumber::toInt(sample.getProperty("SampleStart", 0)));
    auto end = static_cast<juce::int64>(StoredNumber::toInt(sample.getProperty("SampleEnd", 0)));

    if (end <= start)
    {
        start = 0;
        end = length;
    }

    // The start is clamped first so that length - start cannot be negative. With 10000 samples,
    // start 8000 and end 12000, 2000 samples are read.
    start = juce::jlimit<juce::int64>(0, length, start);
    const int numSamples = static_cast<int>(juce::jlimit<juce::int64>(0, length - start, end - start));

    s->buffer.setSize(static_cast<int>(juce::jlimit(1u, 2u, reader->numChannels)), numSamples);
    // setSize() does not clear by default, so this guarantees silence wherever the reader writes
    // nothing.
    s->buffer.clear();
    reader->read(&s->buffer, 0, numSamples, start, true, true);
    return s;
}

//==============================================================================
XYZSampleMapProvider::XYZSampleMapProvider(MainController* mc)
    : XYZProviderBase(getSharedPool(mc)), ControlledObject(mc)
{
}

XYZSampleMapProvider::~XYZSampleMapProvider()
{
    // Weak references to this object read null from here on, before its members are destroyed.
    masterReference.clear();
}

// Takes the controller as a parameter because it runs while the base classes are still being
// initialised. Without a controller the provider gets a new pool that it shares with no other
// provider.
MultiChannelAudioBuffer::XYZPool::Ptr XYZSampleMapProvider::getSharedPool(MainController* mc)
{
    if (mc != nullptr)
        return mc->getSampleManager().getXYZPool();

    return new MultiChannelAudioBuffer::XYZPool();
}

bool XYZSampleMapProvider::parse(const juce::String& referenceString,
                                 juce::Array<MultiChannelAudioBuffer::XYZItem>& items)
{
    const auto argument = referenceString.fromFirstOccurrenceOf(getWildcard(), false, false);

    // Also catches a reference without the wildcard, since fromFirstOccurrenceOf() then returns
    // empty text.
    if (argument.isEmpty())
        return false;

    auto* mc = getMainController();
    auto* handler = xyz_sample_map_cpp::handlerForReference(mc, argument);

    if (handler == nullptr || handler->getPoolCollection() == nullptr)
        return false;

    PoolReference ref(mc, argument, FileHandlerBase::SampleMaps);
    juce::ValueTree sampleMap;

    {
        // The handle is weak and ends with this block. A ValueTree shares its data when assigned,
        // so createCopy() is what detaches the map from the pooled entry.
        auto item = handler->getPoolCollection()->getSampleMapPool().loadFromReference(ref, CacheWeak);

        if (auto* entry = item.get())
            sampleMap = entry->data.createCopy();
    }

    if (!sampleMap.isValid())
        return false;

    try
    {
        createItemsFromSampleMap(sampleMap, items);
    }
    catch (const juce::Result&)
    {
        return false;
    }

    return true;
}

void XYZSampleMapProvider::createItemsFromSampleMap(const juce::ValueTree& sampleMap,
                                                    juce::Array<MultiChannelAudioBuffer::XYZItem>& items)
{
    using namespace xyz_sample_map_cpp;

    const bool isMonolith = StoredNumber::toInt(sampleMap.getProperty("SaveMode", 0)) == 2;

    // Chosen before the loop, because the samples loaded there need audio access that fits this
    // map. If the monolith constructor throws, the loop is not reached and items stays unchanged.
    if (isMonolith)
        dataProvider = new MonolithDataProvider(this, sampleMap);
    else
        dataProvider = new FileBasedDataProvider(this);

    for (const auto& sample : sampleMap)
    {
        MultiChannelAudioBuffer::XYZItem item;

        const int loKey = signedByte(sample["LoKey"]);
        const int hiKey = signedByte(sample["HiKey"]);
        const int loVel = signedByte(sample["LoVel"]);
        const int hiVel = signedByte(sample["HiVel"]);

        // The stored high values are inclusive and the range end is exclusive, hence the + 1: keys
        // 60 to 60 become 60 to 61. A reversed pair such as 60 to 50 gives an empty range at 60.
        item.keyRange = {loKey, juce::jmax(loKey, hiKey + 1)};
        item.veloRange = {loVel, juce::jmax(loVel, hiVel + 1)};
        item.root = signedByte(sample["Root"]);
        item.rrGroup = StoredNumber::toInt(sample["RRGroup"]);

        auto reference = sample["FileName"].toString();

        // A sample without a FileName of its own takes that of its first child. With no children,
        // getChild(0) is an invalid tree and the name stays empty.
        if (reference.isEmpty())
            reference = sample.getChild(0)["FileName"].toString();

        // cut monolith audio never meets a file's audio of the same name in the cache
        if (isMonolith)
            reference = monolithKeyPrefix + MonolithFileLocator::getIdFromValueTree(sampleMap) + "}" + reference;

        item.data = loadSample(reference);
        applySampleProperties(isMonolith ? relativeToCut(sample) : sample, item);
        items.add(item);
    }
}

// Applies gain, tuning, range cut and loop in that order; the crossfade relies on positions that
// the cut has already shifted. Returns true when audio was altered. A new root or loop range alone
// does not count, and an item without a sample gives false.
bool XYZSampleMapProvider::applySampleProperties(const juce::ValueTree& sample, MultiChannelAudioBuffer::XYZItem& item)
{
    using namespace xyz_sample_map_cpp;

    if (item.data == nullptr)
        return false;

    bool changed = false;
    bool isOwnCopy = false;

    auto number = [&sample](const char* id) { return static_cast<double>(sample.getProperty(id, 0)); };
    // Converting a double outside the int range is undefined, so the value is clamped before the
    // cast; NaN and infinity count as 0.
    auto integer = [&](const char* id) {
        return static_cast<int>(
            juce::jlimit(-2147483648.0, 2147483647.0, std::isfinite(number(id)) ? number(id) : 0.0));
    };

    float gainL = 1.0f;
    float gainR = 1.0f;

    if (const auto peak = static_cast<float>(number("NormalizedPeak")); peak != 0.0f && std::isfinite(peak))
        gainL = gainR = peak;

    // Volume is in decibels and multiplies the peak factor: a peak of 0.5 with a volume of 20
    // gives 5. At -100 or below the result is exact silence.
    if (const auto volume = number("Volume"); volume != 0.0 && std::isfinite(volume))
    {
        const auto g = volume <= -100.0 ? 0.0f : static_cast<float>(std::pow(10.0, volume / 20.0));
        gainL *= g;
        gainR *= g;
    }

    if (const auto pan = static_cast<float>(number("Pan")); pan != 0.0f && std::isfinite(pan))
    {
        gainL *= balanceGain(pan, true);
        gainR *= balanceGain(pan, false);
    }

    auto* s = item.data.get();

    if ((gainL != 1.0f || gainR != 1.0f) && s->buffer.getNumChannels() > 0)
    {
        // makeOwnCopy() points item.data at a new object, so the buffer is fetched after the call;
        // s still refers to the earlier one.
        makeOwnCopy(item, isOwnCopy);
        auto& b = item.data->buffer;

        // a one-channel sample takes the mean of both gains
        if (b.getNumChannels() == 1)
            b.applyGain(0, 0, b.getNumSamples(), 0.5f * (gainL + gainR));
        else
        {
            b.applyGain(0, 0, b.getNumSamples(), gainL);
            b.applyGain(1, 0, b.getNumSamples(), gainR);
        }

        changed = true;
    }

    // Pitch is in cents: 100 lowers a root of 60 to 59.
    if (const auto pitch = number("Pitch"); pitch != 0.0 && std::isfinite(pitch))
        item.root -= pitch / 100.0;

    // stored ranges are clamped to the audio; an unset end keeps all of it
    const int length = item.data->buffer.getNumSamples();
    const int start = juce::jlimit(0, length, integer("SampleStart"));
    int end = juce::jlimit(start, length, integer("SampleEnd"));

    // With 1000 samples, SampleStart 200 and no SampleEnd, the clamp gives 200 for both and the
    // end moves to 1000. They remain equal only when the start lies at the end of the audio, and
    // the cut is then skipped.
    if (end == start)
        end = length;

    // A loop end before its start collapses onto the start: 800 and 500 become an empty loop at
    // 800, which is ignored further down.
    const int loopStartValue = integer("LoopStart");
    int loopStart = juce::jlimit(start, end, loopStartValue);
    int loopEnd = juce::jlimit(loopStart, end, juce::jmax(loopStartValue, integer("LoopEnd")));

    if (start != end && !(start == 0 && end == length))
    {
        makeOwnCopy(item, isOwnCopy);
        auto& b = item.data->buffer;
        juce::AudioSampleBuffer cut(b.getNumChannels(), end - start);

        for (int c = 0; c < b.getNumChannels(); ++c)
            cut.copyFrom(c, 0, b, c, start, end - start);

        b = std::move(cut);
        // Loop points count from the start of the buffer, so they move with the cut: with start
        // 200, a loop from 300 to 900 becomes 100 to 700.
        loopStart -= start;
        loopEnd -= start;
        changed = true;
    }

    if (static_cast<bool>(sample.getProperty("LoopEnabled", false)) && loopStart != loopEnd)
    {
        // When the loaded sample already has this loop, no copy is made and the audio stays
        // shared.
        if (item.data->loopRange != juce::Range<int>(loopStart, loopEnd))
        {
            makeOwnCopy(item, isOwnCopy);
            item.data->loopRange = {loopStart, loopEnd};
        }

        // the fade reads before the loop start, so it is at most that long
        const int xfade = juce::jmin(juce::jmax(0, integer("LoopXFade")), loopStart, loopEnd - loopStart);

        // For a loop from 100 to 700 and a LoopXFade of 250, the fade is 100 long. Samples 0 to
        // 100 are then mixed into 600 to 700, so the loop end leads into the sample at the loop
        // start without a jump.
        if (xfade > 0)
        {
            makeOwnCopy(item, isOwnCopy);
            auto& b = item.data->buffer;
            juce::AudioSampleBuffer fadeIn(b.getNumChannels(), xfade);

            for (int c = 0; c < b.getNumChannels(); ++c)
            {
                // The ramp is applied to a separate buffer because the audio before the loop must
                // keep its level for the first pass.
                fadeIn.copyFrom(c, 0, b, c, loopStart - xfade, xfade);
                fadeIn.applyGainRamp(c, 0, xfade, 0.0f, 1.0f);
                // The loop's tail is faded out before the addition; the other way round, the added
                // part would be faded as well.
                b.applyGainRamp(c, loopEnd - xfade, xfade, 1.0f, 0.0f);
                b.addFrom(c, loopEnd - xfade, fadeIn, c, 0, xfade);
            }

            changed = true;
        }
    }

    return changed;
}

ComplexDataUIBase::EditorBase* XYZSampleMapProvider::createEditor(MultiChannelAudioBuffer* b)
{
        // the maps loaded in the current expansion's pool, or the project's
    juce::StringArray loadedMaps;
    // Without a controller or a pool collection the list stays empty and the editor is still
    // created.
    auto* handler = xyz_sample_map_cpp::handlerForReference(getMainController(), {});

    if (auto* pools = handler != nullptr ? handler->getPoolCollection() : nullptr)
        loadedMaps = pools->getSampleMapPool().getReferenceStrings();

    auto* e = new XYZSampleMapEditor(false, getWildcard(), loadedMaps);
    e->setComplexDataUIBase(b);
    return e;
}

} // namespace runa
