/*
 * Turns complex data objects into plain descriptors that nodes can read: a data pointer, sizes, a
 * sample rate and a type tag. The constructors fill the descriptor, either from an existing object
 * or from an external audio source, and referBlockTo(), toAudioSampleBuffer() and
 * getStereoSample() make views of it without copying samples. What the data pointer means depends
 * on the type tag and the XYZ flag, so each reader checks them before casting. The remaining
 * functions map types to names, icons and editors.
 */
#include "weavenet/hosting/ExternalData.h"

#include "core/events/RunaEvent.h"

#include "ui/data/FilterDataObject.h"
#include "ui/data/FilterGraph.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/RingBufferComponentBase.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPack.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"
#include "ui/data/TableEditor.h"
#include "weavenet/kolt/Block.h"

namespace kolt
{

namespace external_data_icons
{

// The curve runs up and then back 8 units lower, which gives the filled path the look of a thick
// line. The rectangle beneath it is a separate base line.
juce::Path createTableIcon()
{
    juce::Path p;
    p.startNewSubPath(0.0f, 100.0f);
    p.cubicTo(30.0f, 100.0f, 40.0f, 10.0f, 100.0f, 0.0f);
    p.lineTo(100.0f, 8.0f);
    p.cubicTo(46.0f, 18.0f, 36.0f, 108.0f, 0.0f, 108.0f);
    p.closeSubPath();
    p.addRectangle(0.0f, 112.0f, 100.0f, 4.0f);
    return p;
}

juce::Path createSliderPackIcon()
{
    juce::Path p;
    const float heights[] = {40.0f, 75.0f, 55.0f, 100.0f, 30.0f, 65.0f};

    // Bars are 13 wide at a pitch of 17, leaving gaps of 4. Subtracting the height puts them all
    // on y = 100: bar 1 starts at x = 17 and spans y = 25 to 100.
    for (int i = 0; i < 6; ++i)
        p.addRectangle(static_cast<float>(i) * 17.0f, 100.0f - heights[i], 13.0f, heights[i]);

    return p;
}

juce::Path createAudioFileIcon()
{
    juce::Path p;
    const float amplitudes[] = {10.0f, 30.0f, 50.0f, 35.0f, 45.0f, 20.0f, 40.0f, 15.0f, 5.0f};

    // Each bar is centred on y = 50: an amplitude of 30 starts at y = 20 and is 60 high.
    for (int i = 0; i < 9; ++i)
        p.addRoundedRectangle(static_cast<float>(i) * 12.0f, 50.0f - amplitudes[i], 8.0f, 2.0f * amplitudes[i], 3.0f);

    return p;
}

// The outline is closed along y = 100, so filling it covers the area under the curve.
juce::Path createFilterIcon()
{
    juce::Path p;
    p.startNewSubPath(0.0f, 30.0f);
    p.lineTo(55.0f, 30.0f);
    p.quadraticTo(70.0f, 30.0f, 75.0f, 15.0f);
    p.quadraticTo(82.0f, 60.0f, 100.0f, 100.0f);
    p.lineTo(0.0f, 100.0f);
    p.closeSubPath();
    return p;
}

juce::Path createDisplayBufferIcon()
{
    juce::Path frame;
    frame.addRoundedRectangle(0.0f, 0.0f, 100.0f, 70.0f, 6.0f);

    juce::Path wave;
    wave.startNewSubPath(8.0f, 35.0f);

    // The 42 steps of 2 units end at x = 92, the same margin of 8 as on the left. The phase
    // reaches 12.6, about two full sine periods.
    for (int i = 1; i <= 42; ++i)
    {
        const auto x = 8.0f + static_cast<float>(i) * 2.0f;
        wave.lineTo(x, 35.0f - 22.0f * std::sin(static_cast<float>(i) * 0.3f));
    }

    juce::Path p;
    // Both outlines become filled shapes here, since filling the plain frame would hide the wave.
    // createStrokedPath() replaces its target's content, so the wave is stroked into its own path
    // and then added.
    juce::PathStrokeType(6.0f).createStrokedPath(p, frame);
    juce::Path strokedWave;
    juce::PathStrokeType(4.0f).createStrokedPath(strokedWave, wave);
    p.addPath(strokedWave);
    return p;
}

} // namespace external_data_icons

ExternalData::AudioSource::~AudioSource() = default;

juce::Path ExternalData::Factory::createPath(const juce::String& id)
{
    using IconFunction = juce::Path (*)();

    const std::pair<const char*, IconFunction> icons[] = {
        {"table", external_data_icons::createTableIcon},
        {"sliderpack", external_data_icons::createSliderPackIcon},
        {"audiofile", external_data_icons::createAudioFileIcon},
        {"filter", external_data_icons::createFilterIcon},
        {"displaybuffer", external_data_icons::createDisplayBufferIcon},
    };

    juce::Path p;

    // The loop goes on after a match so that every id passes through addId(). An unknown id yields
    // an empty path.
    for (const auto& icon : icons)
    {
        addId(icon.first);

        if (id == icon.first)
            p = icon.second();
    }

    return p;
}

// The type is found by dynamic casts, which makes the static casts in the switch valid. A null
// object gets numDataTypes and no data.
ExternalData::ExternalData(runa::ComplexDataUIBase* o, int) : dataType(getDataTypeForClass(o)), obj(o)
{
    if (o == nullptr)
        return;

    // Only this one read slot is taken: a second, nested one could wait
    // forever on a writer that waits for this reader to leave.
    runa::ReadWriteSpinLock::ScopedReadLock sl(o->getDataLock());

    switch (dataType)
    {
    case DataType::Table:
    {
        auto* t = static_cast<runa::Table*>(o);
        data = t->writeData();
        numSamples = t->getTableSize();
        numChannels = 1;
        break;
    }
    case DataType::SliderPack:
    {
        auto* sp = static_cast<runa::SliderPackData*>(o);
        // The length comes from the variant buffer behind the pack; if the object is of another
        // class, the length is 0 and readers treat the pack as empty.
        auto* values = dynamic_cast<juce::VariantBuffer*>(sp->getDataBuffer().getObject());
        data = sp->getDataArray();
        numSamples = values != nullptr ? values->getNumSamples() : 0;
        numChannels = 1;
        break;
    }
    case DataType::AudioFile:
    {
        auto* af = static_cast<runa::MultiChannelAudioBuffer*>(o);

        if (af->isXYZ())
        {
            const auto& items = af->getXYZItems();
            // For an XYZ object, data points to the item array and numSamples counts items, not
            // samples. Rate and channel count are taken from the first item alone, so they need
            // not hold for the others.
            isXYZ = true;
            data = const_cast<runa::MultiChannelAudioBuffer::XYZItem*>(items.begin());
            numSamples = items.size();

            if (numSamples > 0)
            {
                const auto& first = items.getReference(0).data;
                sampleRate = first != nullptr ? first->sampleRate : 0.0;
                numChannels = first != nullptr ? first->buffer.getNumChannels() : 0;
            }
            else
            {
                sampleRate = 44100.0;
                numChannels = 0;
            }
        }
        else
        {
            data = const_cast<float**>(af->getWritePointers());
            numChannels = af->getBuffer().getNumChannels();
            // The length is that of the current range, which can be shorter than the whole buffer.
            numSamples = af->getCurrentRange().getLength();
            sampleRate = af->getSampleRate();
        }

        break;
    }
    case DataType::DisplayBuffer:
    {
        // the read pointers: asking for the write pointers marks the buffer
        // written, which races with the audio thread's writes
        auto& wb = static_cast<runa::SimpleRingBuffer*>(o)->getWriteBuffer();
        data = const_cast<float**>(wb.getArrayOfReadPointers());
        numSamples = wb.getNumSamples();
        numChannels = wb.getNumChannels();
        break;
    }
    case DataType::Filter:
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        break;
    }
}

// Here the source supplies the samples. The channel pointer list is stored in the source, so the
// descriptor's data pointer is valid only while the source exists and that list is not resized.
ExternalData::ExternalData(AudioSource& source)
    : dataType(DataType::AudioFile), numSamples(source.getSourceNumSamples()),
      numChannels(source.getSourceNumChannels()), obj(source.getAudioFile()), sampleRate(source.getSourceSampleRate())
{
    // A negative channel count would turn into a huge size_t, so it is raised to 0 first.
    source.channelPointers.resize(static_cast<size_t>(juce::jmax(0, numChannels)));

    for (int i = 0; i < numChannels; ++i)
        source.channelPointers[static_cast<size_t>(i)] = source.getSourceChannel(i);

    data = source.channelPointers.data();

    if (auto* af = source.getAudioFile())
    {
        runa::MultiChannelAudioBuffer::SampleReference::Ptr ref =
            new runa::MultiChannelAudioBuffer::SampleReference(true, {});

        // The reference borrows the source's channels instead of copying them. With no channels or
        // samples its buffer stays empty, but it is still loaded below.
        if (numChannels > 0 && numSamples > 0)
            ref->buffer.setDataToReferTo(source.channelPointers.data(), numChannels, numSamples);

        ref->sampleRate = sampleRate;
        af->loadFromSampleReference(ref);
    }
}

void ExternalData::referBlockTo(block& b, int channelIndex) const
{
    b.type = block::TypeTag;
    // The block is emptied first, so every path that finds no usable data leaves an empty block
    // instead of the caller's old one.
    b.referTo(nullptr, 0);

    if (data == nullptr || numSamples <= 0 || numChannels <= 0)
        return;

    switch (dataType)
    {
    case DataType::Table:
    // These types hold one float array directly, so the channel index is ignored; the audio types
    // below hold an array of channel pointers.
    case DataType::SliderPack:
        b.referTo(static_cast<float*>(data), numSamples);
        break;
    case DataType::AudioFile:
        // the items of an XYZ object are no sample data
        if (isXYZ)
            break;

        [[fallthrough]];
    case DataType::DisplayBuffer:
    {
        // An index out of range picks the nearest channel: index 1 of a mono file gives channel 0,
        // so both stereo sides read the same samples. The check above ensures that the upper limit
        // is not negative.
        const auto c = juce::jlimit(0, numChannels - 1, channelIndex);
        b.referTo(static_cast<float* const*>(data)[c], numSamples);
        break;
    }
    case DataType::Filter:
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        break;
    }
}

juce::AudioSampleBuffer ExternalData::toAudioSampleBuffer() const
{
    if (data == nullptr || numSamples <= 0 || numChannels <= 0)
        return {};

    switch (dataType)
    {
    case DataType::Table:
    case DataType::SliderPack:
    {
        auto* values = static_cast<float*>(data);
        // The buffer constructor copies the list of channel pointers, so passing the address of a
        // local is fine. The samples themselves are still shared with the data object.
        return juce::AudioSampleBuffer(&values, 1, numSamples);
    }
    case DataType::AudioFile:
        if (isXYZ)
            return {};

        return juce::AudioSampleBuffer(static_cast<float* const*>(data), numChannels, numSamples);
    case DataType::DisplayBuffer:
        return juce::AudioSampleBuffer(static_cast<float* const*>(data), numChannels, numSamples);
    case DataType::Filter:
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        return {};
    }
}

void ExternalData::setDisplayedValue(double v)
{
    // A descriptor made from a source without an audio file has no object, and the value is then
    // dropped.
    if (obj != nullptr)
        obj->getUpdater().sendDisplayValueIfIdle(static_cast<float>(v));
}

bool ExternalData::getStereoSample(StereoSample& s, const runa::RunaEvent& e) const
{
    s.data[0] = {};
    s.data[1] = {};
    s.rootNote = -1.0;
    // The transposed note is used for the lookup: note 60 with a transpose amount of 2 searches
    // for 62.
    s.noteNumber = static_cast<double>(e.getNoteNumber() + e.getTransposeAmount());
    s.velocity = e.getVelocity();

    if (obj == nullptr || dataType != DataType::AudioFile)
        return false;

    auto& lock = obj->getDataLock();
    // The lock is tried, not waited for, so a busy writer makes the call fail instead of stalling
    // the caller. Going on without a read slot is allowed when the write lock is already held or
    // locking is disabled.
    const bool counted = lock.tryEnterRead();

    if (!counted && !lock.holdsWriteLock() && lock.isEnabled())
        return false;

    bool found = false;

    if (isXYZ)
    {
        const auto* items = static_cast<const runa::MultiChannelAudioBuffer::XYZItem*>(data);
        const auto note = static_cast<int>(s.noteNumber);

        // The first item that matches note, velocity and the caller's rrGroup decides: the search
        // ends there even if that item has no audio, and the result is then false.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto& item = items[i];

            if (!item.matches(note, s.velocity, s.rrGroup))
                continue;

            if (item.data != nullptr && item.data->buffer.getNumChannels() > 0)
            {
                auto& b = item.data->buffer;
                const int n = b.getNumSamples();
                s.rootNote = item.root;
                s.loopRange = item.data->loopRange;

                // taking the channels marks the buffer as not clear
                s.data[0].referTo(b.getWritePointer(0), n);
                // A mono sample gives jmin(1, 0) = 0, so the right side shares the left channel;
                // with two or more channels it is channel 1.
                s.data[1].referTo(b.getWritePointer(juce::jmin(1, b.getNumChannels() - 1)), n);
                found = true;
            }

            break;
        }
    }
    else if (data != nullptr && numChannels > 0)
    {
        // A plain file carries no root note here, so the played note is its own root and the two
        // never differ.
        s.rootNote = s.noteNumber;
        s.loopRange = static_cast<runa::MultiChannelAudioBuffer*>(obj)->getLoopRange(true);
        referBlockTo(s.data[0], 0);
        referBlockTo(s.data[1], 1);
        found = true;
    }

    // The slot is given back only if it was taken above. The code in between must not return
    // early, or the slot would stay occupied and block writers.
    if (counted)
        lock.exitRead();

    return found;
}

juce::Identifier ExternalData::getDataTypeName(DataType t, bool plural)
{
    switch (t)
    {
    case DataType::Table:
        return plural ? "Tables" : "Table";
    case DataType::SliderPack:
        return plural ? "SliderPacks" : "SliderPack";
    case DataType::AudioFile:
        return plural ? "AudioFiles" : "AudioFile";
    case DataType::Filter:
        return plural ? "Filters" : "Filter";
    case DataType::DisplayBuffer:
        return plural ? "DisplayBuffers" : "DisplayBuffer";
    // This name has no plural form; numDataTypes below gives a null identifier.
    case DataType::ConstantLookup:
        return "ConstantLookup";
    case DataType::numDataTypes:
    default:
        return {};
    }
}

juce::Identifier ExternalData::getNumIdentifier(DataType t)
{
    // The plural name is used, so Table gives "NumTables".
    return juce::Identifier("Num" + getDataTypeName(t, true).toString());
}

// The id must have the requested form: "Tables" with plural false matches nothing and returns
// numDataTypes.
ExternalData::DataType ExternalData::getDataTypeForId(const juce::Identifier& id, bool plural)
{
    for (int i = 0; i < NumRealDataTypes; ++i)
    {
        const auto t = static_cast<DataType>(i);

        if (getDataTypeName(t, plural) == id)
            return t;
    }

    return DataType::numDataTypes;
}

// The caller owns the returned editor. The result is null for a type without an editor and for a
// display buffer without a property object.
runa::ComplexDataUIBase::EditorBase* ExternalData::createEditor(runa::ComplexDataUIBase* obj)
{
    std::unique_ptr<runa::ComplexDataUIBase::EditorBase> editor;

    switch (getDataTypeForClass(obj))
    {
    case DataType::Table:
        editor = std::make_unique<runa::TableEditor>(nullptr, static_cast<runa::Table*>(obj));
        break;
    case DataType::SliderPack:
        editor = std::make_unique<runa::SliderPack>(static_cast<runa::SliderPackData*>(obj));
        break;
    case DataType::AudioFile:
        editor.reset(static_cast<runa::MultiChannelAudioBuffer*>(obj)->createEditor());
        break;
    case DataType::Filter:
        editor = std::make_unique<runa::FilterGraph>(0, 0);
        break;
    case DataType::DisplayBuffer:
        if (auto* rb = static_cast<runa::SimpleRingBuffer*>(obj); rb->getPropertyObject() != nullptr)
            editor.reset(rb->getPropertyObject()->createComponent());
        break;
    default:
        break;
    }

    // The object is attached in one place for all editor types, including those whose constructor
    // did not receive it.
    if (editor != nullptr)
        editor->setComplexDataUIBase(obj);

    return editor.release();
}

// Other functions cast statically on the strength of this result, so a new data class needs its
// own test here. Null fails each cast and ends at numDataTypes.
ExternalData::DataType ExternalData::getDataTypeForClass(runa::ComplexDataUIBase* obj)
{
    if (dynamic_cast<runa::SliderPackData*>(obj) != nullptr)
        return DataType::SliderPack;

    if (dynamic_cast<runa::Table*>(obj) != nullptr)
        return DataType::Table;

    if (dynamic_cast<runa::MultiChannelAudioBuffer*>(obj) != nullptr)
        return DataType::AudioFile;

    if (dynamic_cast<runa::FilterDataObject*>(obj) != nullptr)
        return DataType::Filter;

    if (dynamic_cast<runa::SimpleRingBuffer*>(obj) != nullptr)
        return DataType::DisplayBuffer;

    return DataType::numDataTypes;
}

// Calls f synchronously in ascending enum order, leaving out the values from NumRealDataTypes on.
void ExternalData::forEachType(const std::function<void(DataType)>& f)
{
    for (int i = 0; i < NumRealDataTypes; ++i)
        f(static_cast<DataType>(i));
}

} // namespace kolt
