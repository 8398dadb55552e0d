/*
 * Renders wavetable voices and loads the banks they play. A changed bank index kills the voices
 * and has the loading thread read a tree from the map file or a single bank file, build its sounds
 * and swap them in under the audio lock. While rendering, a voice advances its phase, uptime,
 * through a table and asks the synth at each sample for the table index, which selects the two
 * tables to blend. The synth owns the index ramp, so voices share it. Voices hold plain pointers
 * to sounds and must drop them before the sound list is cleared.
 */
#include "modules/synth/WavetableSynth.h"

#include "core/util/StoredNumber.h"
#include "core/util/Utf8.h"
#include "core/valuetree/BinaryTreeReader.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/ModulatorChain.h"
#include "resources/expansions/Expansion.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"

#include <cmath>

namespace runa
{

namespace
{

// a bank file larger than this is not read
constexpr juce::int64 MaxBankSize = juce::int64(1) << 30;

// Checks the length against the cap and the bytes left before allocating, so a corrupt index entry
// cannot request a huge block. A short read also gives an invalid tree, which the loader treats as
// an empty bank.
juce::ValueTree readTree(juce::InputStream& in, juce::int64 numBytes)
{
    if (numBytes <= 0 || numBytes > MaxBankSize || numBytes > in.getNumBytesRemaining())
        return {};

    juce::MemoryBlock mb;

    if (in.readIntoMemoryBlock(mb, static_cast<ssize_t>(numBytes)) != static_cast<size_t>(numBytes))
        return {};

    return valuetree::BinaryTreeReader::read(mb.getData(), mb.getSize());
}

// Cubic interpolation between t[i1] and t[i2], with the outer two points shaping the slopes. At
// alpha 0 it returns t[i1] exactly; at alpha 1 the terms sum to t[i2], so neighbouring segments
// join without a step.
float cubic(const float* t, int i0, int i1, int i2, int i3, float alpha) noexcept
{
    const float a = t[i0], b = t[i1], c = t[i2], d = t[i3];
    const float c1 = (c - a) * 0.5f;
    const float c2 = a - 2.5f * b + 2.0f * c - 0.5f * d;
    const float c3 = (d - a) * 0.5f + 1.5f * (b - c);
    return ((c3 * alpha + c2) * alpha + c1) * alpha + b;
}

float linear(const float* t, int i1, int i2, float alpha) noexcept
{
    return (1.0f - alpha) * t[i1] + alpha * t[i2];
}

// Blends x with its mirror image: r = 0 returns x, r = 1 returns 1 - x. For either of these r,
// applying it twice gives x back.
float reverse(float x, float r) noexcept
{
    return (1.0f - r) * x + (1.0f - x) * r;
}

} // namespace

//==============================================================================
void WavetableMonolithHeader::write(juce::OutputStream& out, const juce::String& productName)
{
    const auto utf8 = productName.toRawUTF8();
    // The length byte stores n + 1 and holds at most 255, hence the limit of 254. The name "Demo"
    // is written as 0, 5, the four letters and a closing 0.
    const auto n = juce::jmin<size_t>(254, std::strlen(utf8));

    out.writeByte(0);
    out.writeByte(static_cast<char>(n + 1));
    out.write(utf8, n);
    out.writeByte(0);
}

bool WavetableMonolithHeader::checkHeader(juce::InputStream& in, const juce::String& productName)
{
    // readByte also returns 0 at the end of a stream, so the exhausted test keeps an empty file
    // from passing as one with a zero flag.
    if (in.readByte() != 0 || in.isExhausted())
        return false;

    const int n = static_cast<std::uint8_t>(in.readByte());
    // n comes from one unsigned byte, so at most 255 bytes land in this buffer.
    char buffer[512] = {};

    if (in.read(buffer, n) != n)
        return false;

    // the stored length counts the terminating zero
    const auto length = strnlen(buffer, static_cast<size_t>(n));
    juce::String name;
    return Utf8::toText(buffer, length, name) && name == productName;
}

juce::Array<WavetableMonolithHeader::Entry> WavetableMonolithHeader::readIndex(juce::InputStream& in,
                                                                               const juce::String& productName)
{
    juce::Array<Entry> entries;
    // The file starts with the index end as an absolute stream position, and the product header
    // follows. This value must be read first, or checkHeader would start on the wrong byte.
    const auto indexEnd = in.readInt64();

    if (!checkHeader(in, productName))
        return entries;

    while (in.getPosition() < indexEnd && !in.isExhausted())
    {
        // An entry is a length byte, the name, then two 64-bit numbers: a 5-byte name takes 22
        // bytes.
        const int k = static_cast<std::uint8_t>(in.readByte());
        juce::MemoryBlock name;

        // A cut-off entry ends the index; the entries read before it are kept.
        if (in.readIntoMemoryBlock(name, k) != static_cast<size_t>(k) || in.getNumBytesRemaining() < 16)
            break;

        // a name that is no text keeps its place but names no bank
        Entry e;

        if (!Utf8::toText(name.getData(), name.getSize(), e.name))
            e.name = {};

        e.offset = in.readInt64();
        e.length = in.readInt64();
        entries.add(e);
    }

    return entries;
}

//==============================================================================
WavetableSynthVoice::WavetableSynthVoice(WavetableSynth* owner) : ModulatorSynthVoice(owner), wavetableSynth(owner) {}

void WavetableSynthVoice::startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    // Drops the previous note's sound first: setCurrentSound ignores null, so if s is not a
    // WavetableSound the voice renders silence instead of the old sound.
    clearCurrentSound();
    ModulatorSynthVoice::startNote(midiNoteNumber, velocity, s, pitchWheel);

    // Must be set before setCurrentSound, which computes the phase increment from noteNumber.
    noteNumber = midiNoteNumber + getTransposeAmount();
    noteFrequency = WavetableSound::getFrequencyForNote(noteNumber);

    setCurrentSound(dynamic_cast<WavetableSound*>(s));

    // The ramp belongs to the synth, so a new note also ends a glide that voices already sounding
    // were following.
    if (wavetableSynth != nullptr)
        wavetableSynth->snapTableIndexToTarget();

    // Comes after setCurrentSound, which sets tableSize and may rescale uptime; the assignment
    // here replaces that rescaled phase.
    uptime = static_cast<double>(tableSize) * (static_cast<double>(getCurrentEvent().getStartOffset()) / 441.0);
}

void WavetableSynthVoice::setCurrentSound(WavetableSound* s)
{
    if (s == nullptr)
        return;

    currentSound.store(s, std::memory_order_relaxed);
    tableSize = s->getTableSize();

    const double globalPitch = wavetableSynth != nullptr && wavetableSynth->getMainController() != nullptr
                                   ? wavetableSynth->getMainController()->getGlobalPitchFactor()
                                   : 1.0;

    // The pitch ratio already fits the root note, so only the distance to it is added. For root 60
    // and note 72 the factor is 2, and the table is read twice as fast.
    const double delta = std::pow(2.0, (noteNumber - s->getRootNote()) / 12.0) * s->getPitchRatio() * globalPitch;

    // Keeps the position within the cycle when a held note moves to a sound with another table
    // size. For the same note, output rate and global pitch, the root cancels out and the quotient
    // is the ratio of table sizes: phase 1000 in a table of 2048 becomes 500 in one of 1024. The
    // first call has no earlier increment and skips this.
    if (startPitchDelta != 0.0)
        uptime *= delta / startPitchDelta;

    startPitchDelta = delta;
    pitchDelta = delta;
}

void WavetableSynthVoice::updateSoundForPitch(double pitchFactor)
{
    // The note's own frequency includes transposition, because startNote computes it from the
    // transposed note number.
    const double f = pitchFactor * noteFrequency;

    if (auto* s = getCurrentSound(); s != nullptr && s->isInFrequencyRange(f))
        return;

    if (wavetableSynth == nullptr)
        return;

    for (int i = 0; i < wavetableSynth->getNumSounds(); ++i)
    {
        // Sounds are tried in list order, so where ranges overlap the earliest one wins.
        if (auto* s = static_cast<WavetableSound*>(wavetableSynth->getSound(i).get());
            s != nullptr && s->isInFrequencyRange(f))
        {
            setCurrentSound(s);
            return;
        }
    }
}

void WavetableSynthVoice::resetVoice()
{
    ModulatorSynthVoice::resetVoice();
}

void WavetableSynthVoice::computeBlock(int startSample, int numSamples)
{
    auto* sound = getCurrentSound();

    // a sound without tables plays nothing
    if (sound == nullptr || wavetableSynth == nullptr || tableSize <= 0 || sound->getTableAmount() <= 0)
    {
        voiceBuffer.clear(startSample, numSamples);
        return;
    }

    const float* pitchValues = wavetableSynth->getVoicePitchValues();
    const int numTables = sound->getTableAmount();
    const int L = tableSize;
    // The mask stays within 0 to L - 1 and equals a modulo when L is a power of two: with L =
    // 2048, phase 2050 reads sample 2.
    const int mask = L - 1;
    // With a single output channel out[1] is null, so a stereo sound is then read as mono and
    // out[1] is never written.
    const bool stereo = sound->isStereo() && voiceBuffer.getNumChannels() > 1;
    const int numDataChannels = stereo ? 2 : 1;
    const bool hq = hqMode;

    float* out[2] = {voiceBuffer.getWritePointer(0),
                     voiceBuffer.getNumChannels() > 1 ? voiceBuffer.getWritePointer(1) : nullptr};

    for (int s = startSample; s < startSample + numSamples; ++s)
    {
        const int e = static_cast<int>(uptime);
        // Adding L keeps the index of the preceding sample from going negative: at e = 0 and L =
        // 2048 it is 2047, the end of the cycle.
        const int i0 = (e + L - 1) & mask;
        const int i1 = e & mask;
        const int i2 = (e + 1) & mask;
        const int i3 = (e + 2) & mask;
        const float alpha = static_cast<float>(uptime) - static_cast<float>(e);

        const float t = wavetableSynth->getTableIndexValue(s);
        // Maps the index 0 to 1 onto the first to last table. With 64 tables, 0.5 gives position
        // 31.5, so tables 31 and 32 are blended with tau 0.5.
        const float position = t * static_cast<float>(numTables - 1);
        const int lo = juce::jlimit(0, numTables - 1, static_cast<int>(position));
        const int hi = juce::jmin(lo + 1, numTables - 1);
        const float tau = position - static_cast<float>(lo);

        for (int c = 0; c < numDataChannels; ++c)
        {
            const float* a = sound->getWaveTableData(c, lo);
            float v;

            // lo equals hi only at the last table, where there is no upper neighbour and one read
            // is enough.
            if (lo == hi)
                v = hq ? cubic(a, i0, i1, i2, i3, alpha) : linear(a, i1, i2, alpha);
            else
            {
                const float* b = sound->getWaveTableData(c, hi);
                v = hq ? (1.0f - tau) * cubic(a, i0, i1, i2, i3, alpha) + tau * cubic(b, i0, i1, i2, i3, alpha)
                       : (1.0f - tau) * linear(a, i1, i2, alpha) + tau * linear(b, i1, i2, alpha);
            }

            out[c][s] = v;
        }

        // Advances after the sample is written, so the first output uses the start phase. The
        // modulation value scales the increment, and without pitch values the increment stays as
        // it is.
        uptime += (pitchValues != nullptr ? static_cast<double>(pitchValues[s]) : 1.0) * pitchDelta;
    }

    // Runs after the sample loop because it may replace the current sound and tableSize; the
    // loop's local copies thus hold for the whole block and the new sound starts with the next
    // one.
    if (refreshMipmap.load(std::memory_order_relaxed))
    {
        // One value from the middle of the block stands for all of it: with startSample 0 and 256
        // samples this is index 128.
        const double factor = pitchValues != nullptr   ? static_cast<double>(pitchValues[startSample + numSamples / 2])
                              : startPitchDelta != 0.0 ? pitchDelta / startPitchDelta
                                                       : 1.0;
        updateSoundForPitch(factor);
    }

    // The last argument is true when the loop wrote channel 0 only.
    applyGainModulation(startSample, numSamples, !stereo);

    wavetableSynth->getEffectChain()->renderVoice(getVoiceIndex(), voiceBuffer, startSample, numSamples);

    // Several voices may render in a block; only the last started one drives the display, so the
    // shown position doesn't jump between them.
    if (wavetableSynth->isLastStartedVoice(this))
    {
        wavetableSynth->setDisplayTableIndex(wavetableSynth->getTableIndexValue(startSample));
        wavetableSynth->triggerTableUpdate();
    }
}

//==============================================================================
WavetableSynth::WavetableSynth(MainController* mc, const juce::String& id, int numVoices)
    : ModulatorSynth(mc, id, numVoices)
{
    // Names are added in the order of SpecialParameters, whose values follow on from the base
    // class's parameters.
    parameterNames.add("HqMode");
    parameterNames.add("LoadedBankIndex");
    parameterNames.add("TableIndexValue");
    parameterNames.add("RefreshMipmap");
    editorStateIdentifiers.add("TableIndexChainShown");
    updateParameterSlots();

    for (int i = 0; i < numVoices; ++i)
        addVoice(new WavetableSynthVoice(this));

    // getTableIndexValue and getChild address these two chains as modChains[2] and modChains[3],
    // so their order and place must not change without adapting both.
    addChainSetup({this, "Table Index", ModulatorChain::BufferedChain::Normal, Modulation::GainMode});
    addChainSetup({this, "Table Index Bipolar", ModulatorChain::BufferedChain::Normal, Modulation::PanMode});
    finishChainSetup();

    for (int i = 2; i < 4; ++i)
    {
        modChains[i].setIncludeMonophonicValues(true);
        modChains[i].getChain()->setColour(juce::Colour(0xFF4D54B3));
    }
}

WavetableSynth::~WavetableSynth() = default;

Processor* WavetableSynth::getChild(int processorIndex)
{
    // Translates the child index into the modChains slot: TableIndexChain becomes 2 and
    // TableIndexBipolarChain 3.
    if (processorIndex == TableIndexChain || processorIndex == TableIndexBipolarChain)
        return modChains[processorIndex - TableIndexChain + 2].getChain();

    return ModulatorSynth::getChild(processorIndex);
}

const Processor* WavetableSynth::getChild(int processorIndex) const
{
    // Shares the lookup of the non-const overload, so the mapping exists only once.
    return const_cast<WavetableSynth*>(this)->getChild(processorIndex);
}

float WavetableSynth::getAttribute(int index) const
{
    switch (index)
    {
    case HqMode:
        return hqMode.load() ? 1.0f : 0.0f;
    case LoadedBankIndex:
        return static_cast<float>(loadedBankIndex.load());
    case TableIndexValue:
        return tableIndexTarget.load();
    case RefreshMipmap:
        return refreshMipmap.load() ? 1.0f : 0.0f;
    default:
        // Lower indices belong to the base class; an index past the known parameters yields -1.
        return index < numModulatorSynthParameters ? ModulatorSynth::getAttribute(index) : -1.0f;
    }
}

float WavetableSynth::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case HqMode:
        return 1.0f;
    case LoadedBankIndex:
        return -1.0f;
    case TableIndexValue:
        return 1.0f;
    case RefreshMipmap:
        return 0.0f;
    default:
        return index < numModulatorSynthParameters ? ModulatorSynth::getDefaultAttribute(index) : 0.0f;
    }
}

void WavetableSynth::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    switch (index)
    {
    case HqMode:
    {
        hqMode.store(value > 0.5f);
        // The voices' own hqMode is a plain bool that computeBlock reads, so the audio lock must
        // be held while it changes.
        const LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);

        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = dynamic_cast<WavetableSynthVoice*>(getVoice(i)))
                v->setHqMode(value > 0.5f);
        break;
    }
    case LoadedBankIndex:
    {
        const int newIndex = StoredNumber::toInt(value);

        // Setting the same index again doesn't reload the bank. As the index starts at 0, setting
        // 0 on a new synth loads nothing either.
        if (newIndex == loadedBankIndex.load())
            break;

        // Stored before the call is queued, because loadWavetableFromIndex takes the index from
        // this member and not from an argument.
        loadedBankIndex.store(newIndex);
        getMainController()->getKillStateHandler().killVoicesAndCall(
            this,
            [](Processor* p)
            {
                static_cast<WavetableSynth*>(p)->loadWavetableFromIndex();
                return SafeFunctionCall::done;
            },
            ThreadRole::SampleLoadingThread);
        break;
    }
    case TableIndexValue:
        setTableIndexTarget(value);
        break;
    case RefreshMipmap:
    {
        // The voices keep this flag as an atomic, so unlike HqMode it needs no audio lock.
        refreshMipmap.store(value > 0.5f);

        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = dynamic_cast<WavetableSynthVoice*>(getVoice(i)))
                v->setRefreshMipmap(value > 0.5f);
        break;
    }
    default:
        if (index < numModulatorSynthParameters)
            ModulatorSynth::applyAttribute(index, value, n);
        break;
    }
}

juce::ValueTree WavetableSynth::saveToValueTree() const
{
    auto v = ModulatorSynth::saveToValueTree();
    // loadFromValueTree reads these property names back, so a rename must be made in both places.
    v.setProperty("HqMode", getAttribute(HqMode), nullptr);
    v.setProperty("LoadedBankIndex", getAttribute(LoadedBankIndex), nullptr);
    v.setProperty("TableIndexValue", getAttribute(TableIndexValue), nullptr);
    v.setProperty("RefreshMipmap", getAttribute(RefreshMipmap), nullptr);
    return v;
}

void WavetableSynth::loadFromValueTree(const juce::ValueTree& v)
{
    ModulatorSynth::loadFromValueTree(v);

    const auto n = dispatch::DispatchType::dontSendNotification;
    setAttribute(LoadedBankIndex, static_cast<float>(v.getProperty("LoadedBankIndex", 0)), n);
    setAttribute(HqMode, static_cast<float>(v.getProperty("HqMode", 0)), n);
    setAttribute(TableIndexValue,
                 static_cast<float>(v.getProperty("TableIndexValue", getDefaultAttribute(TableIndexValue))), n);
    setAttribute(RefreshMipmap, static_cast<float>(v.getProperty("RefreshMipmap", getDefaultAttribute(RefreshMipmap))),
                 n);
}

void WavetableSynth::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    if (sampleRate > -1.0)
    {
        // The ratio depends on the output rate, so sounds already loaded are recalculated when the
        // rate changes.
        for (int i = 0; i < getNumSounds(); ++i)
            if (auto* s = dynamic_cast<WavetableSound*>(getSound(i).get()))
                s->calculatePitchRatio(sampleRate);
    }

    if (samplesPerBlock > 0 && sampleRate > 0.0)
    {
        // At 48000 Hz a sample lasts about 0.0208 ms, so the 80 ms ramp takes 3840 steps. Until
        // this has run rampLength is 0 and applyPendingTarget jumps straight to the target.
        rampLength = static_cast<int>(std::nearbyint(SmoothingTimeMs / (1000.0 / sampleRate)));
        rampLengthReciprocal = rampLength >= 1 ? 1.0f / static_cast<float>(rampLength) : 0.0f;
    }

    ModulatorSynth::prepareToPlay(sampleRate, samplesPerBlock);
}

void WavetableSynth::beforeVoiceStart(int voiceIndex, const RunaEvent& e)
{
    ModulatorSynth::beforeVoiceStart(voiceIndex, e);
    // Read after the base call; from here on getWaveformTableValues takes its sound from this
    // voice.
    displayVoice.store(static_cast<WavetableSynthVoice*>(getLastStartedVoice()), std::memory_order_relaxed);
}

void WavetableSynth::renderBlock(juce::AudioBuffer<float>& output, const RunaEventBuffer& inputMidiBuffer)
{
    ModulatorSynth::renderBlock(output, inputMidiBuffer);
    // setTableIndexTarget uses this to decide whether it must update the display itself.
    voicesSounding.store(getNumActiveVoices() > 0, std::memory_order_relaxed);
}

//==============================================================================
juce::File WavetableSynth::getWavetableMapFile() const
{
    auto* mc = const_cast<MainController*>(getMainController());

    // The current expansion's map file takes precedence, but only if it exists; otherwise the
    // project's sample folder is used. The file returned from there may not exist, so callers test
    // for it.
    if (auto* e = mc->getExpansionHandler().getCurrentExpansion())
    {
        auto f = e->getSubDirectory(FileHandlerBase::SampleMaps).getChildFile("wavetables.rwm");

        if (f.existsAsFile())
            return f;
    }

    const auto samples = mc->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Samples);

    // without a sample folder there is no map file (not one at the file system's root)
    return samples == juce::File() ? juce::File() : samples.getChildFile("wavetables.rwm");
}

namespace
{

juce::Array<juce::File> findBankFiles(const MainController* mc)
{
    auto* m = const_cast<MainController*>(mc);
    const auto folder = m->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::AudioFiles);

    juce::Array<juce::File> files;

    if (folder.isDirectory())
        files = folder.findChildFiles(juce::File::findFiles, true, "*.rwt");

    // A bank index is a position in this list, so a fixed order is needed for the list and the
    // loader to agree on it.
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b)
              { return a.getFullPathName().compareIgnoreCase(b.getFullPathName()) < 0; });

    return files;
}

} // namespace

juce::StringArray WavetableSynth::getWavetableList() const
{
    juce::StringArray names;
    const auto mapFile = getWavetableMapFile();

    if (mapFile.existsAsFile())
    {
        juce::FileInputStream in(mapFile);

        if (in.openedOk())
            for (const auto& e : WavetableMonolithHeader::readIndex(in, getProductName()))
                names.add(e.name);

        // An existing map file is final: if it can't be opened or names another product, the list
        // is empty and no single bank files are offered.
        return names;
    }

    for (const auto& f : findBankFiles(getMainController()))
        names.add(f.getFileNameWithoutExtension());

    return names;
}

void WavetableSynth::loadWavetableFromIndex()
{
    // The index is 1-based, so 1 is the first name of getWavetableList. With 0, a negative number
    // or one past the end, bank stays invalid and the loadWaveTable call below removes all sounds.
    const int b = loadedBankIndex.load();
    const auto mapFile = getWavetableMapFile();
    juce::ValueTree bank;

    if (mapFile.existsAsFile())
    {
        juce::FileInputStream in(mapFile);

        if (in.openedOk())
        {
            const auto entries = WavetableMonolithHeader::readIndex(in, getProductName());
            // Steps over the 64-bit number after the index. Its value is not used; entry offsets
            // count from the position behind it, so offset 0 is the first byte there.
            in.readInt64();
            const auto dataStart = in.getPosition();

            if (b >= 1 && b <= entries.size())
            {
                const auto& e = entries.getReference(b - 1);

                // an offset past the file's end names nothing (and never overflows the position)
                const bool inFile = e.offset >= 0 && e.offset <= in.getTotalLength() - dataStart;

                if (e.name.isNotEmpty() && inFile && in.setPosition(dataStart + e.offset))
                    bank = readTree(in, e.length);
            }
        }
    }
    else
    {
        const auto files = findBankFiles(getMainController());

        if (b >= 1 && b <= files.size() && files[b - 1].existsAsFile())
        {
            juce::FileInputStream in(files[b - 1]);

            if (in.openedOk())
                bank = readTree(in, in.getTotalLength());
        }
    }

    // a failed load leaves no sounds
    loadWaveTable(bank);
}

void WavetableSynth::loadWaveTable(const juce::ValueTree& bank)
{
    // The sounds are decoded and given their pitch ratio before the audio lock is taken, so the
    // audio thread waits only for the swap.
    juce::ReferenceCountedArray<WavetableSound> newSounds;

    for (const auto& child : bank)
    {
        auto* s = new WavetableSound(child);
        s->calculatePitchRatio(getSampleRate() > 0.0 ? getSampleRate() : 44100.0);
        newSounds.add(s);
    }

    {
        const LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);

        // no voice may keep a sound of the old bank
        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = dynamic_cast<WavetableSynthVoice*>(getVoice(i)))
                v->clearCurrentSound();

        clearSounds();

        for (auto* s : newSounds)
        {
            // The synth has a single reversal value, so the last sound of the bank decides it.
            reversed.store(s->getReversed(), std::memory_order_relaxed);
            addSound(s);
        }
    }

    triggerTableUpdate();
}

WavetableSound::Ptr WavetableSynth::getWavetableSound(int index) const
{
    // a bank load on the loading thread replaces the sounds under this lock
    const juce::ScopedLock sl(lock);
    // The returned pointer holds a reference, so the sound stays alive for the caller even if a
    // bank load removes it from the list after the lock is released.
    return dynamic_cast<WavetableSound*>(getSound(index).get());
}

//==============================================================================
void WavetableSynth::setTableIndexTarget(float v)
{
    tableIndexTarget.store(juce::jlimit(0.0f, 1.0f, v));
    // Set after the target, so when the audio thread sees the flag it also reads the new target.
    targetChanged.store(true);

    // With no voice sounding nothing is rendered that would move the display, so it is set here,
    // reversed in the same way as a rendered index.
    if (!voicesSounding.load(std::memory_order_relaxed))
        setDisplayTableIndex(reverse(v, getReversedValue()));
}

void WavetableSynth::applyPendingTarget() noexcept
{
    // Takes and clears the flag in one step, so a change starts one ramp and a target set later
    // raises the flag anew.
    if (!targetChanged.exchange(false))
        return;

    const float target = tableIndexTarget.load();

    if (rampLength != 0)
    {
        // Starts from the current value, so a new target in mid-ramp bends the glide without a
        // jump. From 0.2 to 1.0 in 3840 steps, each step adds about 0.00021.
        smoothingDelta = (target - smoothedValue) * rampLengthReciprocal;
        remainingSteps = rampLength;
    }
    else
    {
        smoothedValue = target;
        smoothingDelta = 0.0f;
        remainingSteps = 0;
    }
}

void WavetableSynth::snapTableIndexToTarget() noexcept
{
    // Cleared before the target is read: a target arriving in between leaves the flag set and is
    // picked up by the next applyPendingTarget.
    targetChanged.store(false);
    smoothedValue = tableIndexTarget.load();
    remainingSteps = 0;
    smoothingDelta = 0.0f;
}

float WavetableSynth::getTableIndexValue(int sampleIndex) noexcept
{
    applyPendingTarget();

    const auto& indexSlot = modChains[2];
    const auto& bipolarSlot = modChains[3];

    const float a = indexSlot.getValueAt(sampleIndex);
    const auto* bipolarChain = bipolarSlot.getChain();
    // A bipolar chain without voice or time modulators counts as 0 and leaves the index unshifted.
    const bool bipolarActive = bipolarChain->hasVoiceModulators() || bipolarChain->hasTimeModulators();
    const float b = bipolarActive ? bipolarSlot.getValueAt(sampleIndex) : 0.0f;

    const float v = smoothedValue;

    if (remainingSteps > 0)
    {
        smoothedValue += smoothingDelta;
        --remainingSteps;
    }

    // The bipolar value shifts the index before the other chain scales it. With v = 0.5, b = 0.25
    // and a = 0.5 this gives 0.375, which a full reversal turns into 0.625.
    const float x = juce::jlimit(0.0f, 1.0f, (v + b) * a);
    return reverse(x, getReversedValue());
}

float WavetableSynth::getDisplayTableValue() const noexcept
{
    // The display index is stored with the reversal applied, and a second pass undoes it: with
    // reversal 1, a stored 0.8 reads as 0.2.
    return reverse(getDisplayTableIndex(), getReversedValue());
}

void WavetableSynth::getWaveformTableValues(int, const float*& data, int& size, float& normalise)
{
    // The outputs are set first, so an early return hands the caller null data, size 0 and a
    // factor of 1.
    data = nullptr;
    size = 0;
    normalise = 1.0f;

    // read without a lock: the audio thread publishes the voice
    auto* v = displayVoice.load(std::memory_order_relaxed);
    auto* s = v != nullptr ? v->getCurrentSound() : nullptr;

    if (s == nullptr || s->getTableAmount() <= 0 || s->getTableSize() <= 0)
        return;

    const int n = s->getTableAmount();
    const auto pos = getDisplayTableValue() * static_cast<float>(n - 1);
    // Shows the nearest table without blending: with 64 tables a value of 0.25 gives 15.75 and so
    // table 16.
    const int table = juce::jlimit(0, n - 1, static_cast<int>(std::nearbyint(pos)));

    // Points into channel 0 of the sound's own buffer; nothing is copied, so the data lasts only
    // as long as the sound.
    data = s->getWaveTableData(0, table);
    size = s->getTableSize();
    normalise = s->getGain() != 0.0f ? 1.0f / s->getGain() : 1.0f;
}

} // namespace runa
