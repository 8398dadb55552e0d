#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "core/gui/PathFactory.h"
#include "weavenet/kolt/Block.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace runa
{
class MultiChannelAudioBuffer;
class RunaEvent;
} // namespace runa

namespace kolt
{

/** The sample an audio-file descriptor offers for one event: its root note,
    the played note, its loop and two channel views (the one channel twice
    for mono audio). */
struct StereoSample
{
    /** -1 when no sample was found. */
    double rootNote = -1.0;

    /** The event's note number plus its transpose amount. */
    double noteNumber = 0.0;

    /** Relative to the start of the sample. */
    juce::Range<int> loopRange;

    int velocity = 0;

    /** Set by the caller; multi-sample entries must belong to it. */
    int rrGroup = 1;

    /** Left and right; empty when nothing was found. */
    block data[2];
};

/** The plain, copyable description of one shared data object that a node is
    given instead of the object itself: its kind, its size, a raw pointer to
    its values and the object it was made from. It owns nothing; the pointers
    stay valid only while the object keeps its storage, so a node reads them
    under the object's data lock.

    Loops over all kinds run over the five real ones, Table to DisplayBuffer,
    in this order; numDataTypes also stands for "no data".
*/
struct ExternalData
{
    enum class DataType : int
    {
        Table = 0,
        SliderPack = 1,
        AudioFile = 2,
        Filter = 3,
        DisplayBuffer = 4,
        numDataTypes = 5,
        ConstantLookup = 6
    };

    static constexpr int NumRealDataTypes = 5;

    /** Audio that a node hands to an audio-file object: the object supplies
        the rate, the size, one pointer per channel and the audio file it
        belongs to. */
    class AudioSource
    {
    public:
        virtual ~AudioSource();

        virtual double getSourceSampleRate() const = 0;
        virtual int getSourceNumChannels() const = 0;
        virtual int getSourceNumSamples() const = 0;
        virtual float* getSourceChannel(int channelIndex) = 0;

        /** The object the audio is pushed into; may be null. */
        virtual runa::MultiChannelAudioBuffer* getAudioFile() = 0;

    private:
        friend struct ExternalData;

        /** Filled by the descriptor; its data pointer points here. */
        std::vector<float*> channelPointers;
    };

    /** One vector icon per kind: "table", "sliderpack", "audiofile",
        "filter" and "displaybuffer". */
    class Factory : public runa::PathFactory
    {
    public:
        juce::Path createPath(const juce::String& id) override;
    };

    /** The empty descriptor. */
    ExternalData() = default;

    /** Describes a data object; the index is not stored. The object's data
        lock is taken for reading while the fields are filled. */
    ExternalData(runa::ComplexDataUIBase* obj, int absoluteIndex);

    /** Describes the audio of the source and loads it into the source's
        audio file; data points at the channel pointers kept in the source. */
    explicit ExternalData(AudioSource& source);

    /** Makes b a view of one channel; out-of-range channels are clamped to the
        last one, and kinds without sample data give the empty block. */
    void referBlockTo(block& b, int channelIndex) const;

    /** A buffer that refers to the described memory without copying. Filters
        and empty descriptors give a buffer of 0 channels and 0 samples. */
    juce::AudioSampleBuffer toAudioSampleBuffer() const;

    /** Passes v to the object's updater as display value, sent on its next
        timer tick unless an update of a higher kind is pending. */
    void setDisplayedValue(double v);

    /** Fills s with the sample an audio file offers for the event: the first
        multi-sample entry whose velocity and note ranges hold the event and
        whose round-robin group is s.rrGroup, or the one sample (root note =
        note number). Never waits: false when another thread writes the data,
        when nothing matches and for audio without channels. */
    bool getStereoSample(StereoSample& s, const runa::RunaEvent& e) const;

    //==============================================================================
    /** "Table" / "Tables" and so on; empty for numDataTypes and values out of range. */
    static juce::Identifier getDataTypeName(DataType t, bool plural);

    /** "Num" followed by the plural name, e.g. "NumTables". */
    static juce::Identifier getNumIdentifier(DataType t);

    /** The first real kind whose name equals id, else numDataTypes. */
    static DataType getDataTypeForId(const juce::Identifier& id, bool plural);

    /** The kind of a data object by its class; numDataTypes for anything else. */
    static DataType getDataTypeForClass(runa::ComplexDataUIBase* obj);

    /** A new editor component for the object, owned by the caller and
        already attached to it; null for kinds without an editor. */
    static runa::ComplexDataUIBase::EditorBase* createEditor(runa::ComplexDataUIBase* obj);

    /** Calls f with each real kind; an empty f throws std::bad_function_call. */
    static void forEachType(const std::function<void(DataType)>& f);

    /** Whether t is one of the five real kinds. */
    static bool isRealDataType(DataType t) noexcept
    {
        return static_cast<int>(t) >= 0 && static_cast<int>(t) < NumRealDataTypes;
    }

    //==============================================================================
    DataType dataType = DataType::numDataTypes;
    int numSamples = 0;
    int numChannels = 0;
    bool isXYZ = false;
    void* data = nullptr;
    runa::ComplexDataUIBase* obj = nullptr;
    double sampleRate = 0.0;
};

} // namespace kolt
