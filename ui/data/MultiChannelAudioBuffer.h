#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "modules/dsp/VariantBuffer.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace runa
{

/** The shared data object behind an audio-file slot. Its state is one
    reference text: setting it loads the referenced audio through a data
    provider, or, for texts beginning "{XYZ::", through an XYZ provider that
    builds a list of mapped samples.

    The object keeps the whole loaded audio, a copy of the used sample range
    (what DSP reads), a loop range and the sample rate. Audio is read and
    copied before the write side of the data lock is taken; only the exchange
    of buffers, ranges and rate happens under it. Loading is synchronous.
*/
class MultiChannelAudioBuffer : public ComplexDataUIBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MultiChannelAudioBuffer>;

    /** Loaded audio with the text it was loaded from. */
    struct SampleReference : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<SampleReference>;

        /** Failure keeps the text as reference and reports it "not found". */
        SampleReference(bool ok, const juce::String& referenceText);

        bool operator==(const SampleReference& other) const { return reference == other.reference; }

        juce::AudioSampleBuffer buffer;
        juce::Result result;
        juce::String reference;
        juce::Range<int> loopRange;
        double sampleRate = 0.0;
    };

    /** One mapped sample of an XYZ provider. */
    struct XYZItem
    {
        bool matches(int noteNumber, int velocity, int group) const noexcept
        {
            return keyRange.contains(noteNumber) && veloRange.contains(velocity) && rrGroup == group;
        }

        juce::Range<int> veloRange;
        juce::Range<int> keyRange;
        double root = 0.0; // fractional after pitch correction
        int rrGroup = 0;
        SampleReference::Ptr data;
    };

    /** Resolves plain reference texts into audio. */
    class DataProvider : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<DataProvider>;

        DataProvider();
        ~DataProvider() override;

        /** The audio for a reference text, or null when there is none. */
        virtual SampleReference::Ptr loadFile(const juce::String& referenceString) = 0;

        virtual juce::File parseFileReference(const juce::String& referenceString) const = 0;

        virtual juce::File getRootDirectory() const { return rootDirectory; }
        virtual void setRootDirectory(const juce::File& newRoot) { rootDirectory = newRoot; }

        /** Reads the whole file through the format manager and
            `CheckedAudioReader`; a file no format can read, or one holding
            more than it allows, gives a failed reference "<full path> can't
            be loaded". */
        SampleReference::Ptr loadAbsoluteFile(const juce::File& f, const juce::String& referenceString);

    protected:
        juce::AudioFormatManager formatManager;

    private:
        juce::File rootDirectory;

        JUCE_DECLARE_WEAK_REFERENCEABLE(DataProvider)
    };

    /** The samples that XYZ providers have loaded, shared between them. */
    class XYZPool : public DataProvider
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<XYZPool>;

        /** The pooled sample with this reference, else a failed reference. */
        SampleReference::Ptr loadFile(const juce::String& referenceString) override;

        /** The file of an absolute path, else an empty file. */
        juce::File parseFileReference(const juce::String& referenceString) const override;

        int indexOf(const juce::String& referenceString) const;

        void addSample(SampleReference::Ptr s);
        void removeSample(SampleReference::Ptr s);
        SampleReference::Ptr getSample(int index) const { return pool[index]; }
        int getNumSamples() const { return pool.size(); }

    private:
        mutable juce::CriticalSection poolLock;
        juce::ReferenceCountedArray<SampleReference> pool;
    };

    /** Builds the item list of an "{XYZ::id}" reference text. */
    class XYZProviderBase : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<XYZProviderBase>;

        explicit XYZProviderBase(XYZPool::Ptr pool);
        ~XYZProviderBase() override;

        virtual juce::Identifier getId() const = 0;

        /** Fills the list from the reference text. May throw a String. */
        virtual bool parse(const juce::String& referenceString, juce::Array<XYZItem>& items) = 0;

        /** The provider's own loader of the samples it maps. */
        virtual DataProvider::Ptr getDataProvider() = 0;

        /** The provider's own editor of the buffer; null for the plain audio display. */
        virtual ComplexDataUIBase::EditorBase* createEditor(MultiChannelAudioBuffer*) { return nullptr; }

        /** "{XYZ::" + id + "}". */
        juce::String getWildcard() const;

        /** The pooled sample, else one loaded with the own loader and pooled.
            Throws the error text when that load fails. */
        SampleReference::Ptr loadSample(const juce::String& referenceString);

        void removeFromPool(SampleReference::Ptr s);
        SampleReference::Ptr getPoolItem(int index) const;

        /** The provider id of a text beginning "{XYZ::" (up to the closing
            brace), else an empty identifier. */
        static juce::Identifier getIdFromReference(const juce::String& referenceString);

    protected:
        XYZPool::Ptr pool;
    };

    using XYZProviderCreateFunction = std::function<XYZProviderBase*()>;

    /** The process-wide registry of XYZ provider ids and their creators. It
        lives from the first buffer's construction to the last one's end. */
    class XYZProviderFactory
    {
    public:
        /** Appends an entry unless the id is present. */
        void registerXYZProvider(const juce::Identifier& id, const XYZProviderCreateFunction& f);

        /** A new provider from the first entry with this id, or null. */
        XYZProviderBase* create(const juce::Identifier& id) const;

        juce::Array<juce::Identifier> getIds() const;

    private:
        struct Entry
        {
            juce::Identifier id;
            XYZProviderCreateFunction f;
        };

        mutable juce::CriticalSection entryLock;
        std::vector<Entry> entries;
    };

    /** Content events become bufferWasLoaded(), index events (range or loop
        changed) bufferWasModified(), display values playbackIndexChanged(). */
    class Listener : public ComplexDataUIUpdaterBase::EventListener
    {
    public:
        void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v) override;

        virtual void bufferWasLoaded() = 0;
        virtual void bufferWasModified() = 0;
        virtual void playbackIndexChanged(int sampleIndex) {}
    };

    /** One undo step of a reference change. */
    class UndoableBufferLoad : public juce::UndoableAction
    {
    public:
        UndoableBufferLoad(MultiChannelAudioBuffer* b, const juce::String& newReference);

        bool perform() override;
        bool undo() override;

        /** What the last load of this step answered. */
        bool getLastResult() const noexcept { return lastResult; }

    private:
        bool load(const juce::String& text, bool restoresOldAudio);

        Ptr buffer;
        juce::String newText;
        juce::String oldText;
        bool lastResult = false;

        // audio handed over in memory has no reference to reload it from
        juce::AudioSampleBuffer oldAudio;
        double oldSampleRate = 0.0;
        juce::Range<int> oldLoopRange;
    };

    static constexpr const char* InternalReference = "{INTERNAL}";

    MultiChannelAudioBuffer();
    ~MultiChannelAudioBuffer() override;

    /** Loads a reference text. False when it is the current one, when nothing
        could be loaded or when the XYZ parse failed. */
    bool fromBase64String(const juce::String& b64) override;
    juce::String toBase64String() const override { return referenceString; }

    /** Clamps into the loaded audio and rebuilds the ranged buffer. */
    void setRange(juce::Range<int> newRange);
    juce::Range<int> getCurrentRange() const noexcept { return bufferRange; }
    juce::Range<int> getTotalRange() const noexcept;

    /** Clamps into the used range; with notify an index event -1 follows. */
    void setLoopRange(juce::Range<int> newLoopRange, bool notify);

    /** The used range when no loop is set, else the loop inside it. */
    juce::Range<int> getLoopRange(bool relativeToRangeStart = false) const noexcept;

    /** The used range of the audio, what DSP reads. */
    juce::AudioSampleBuffer& getBuffer() noexcept { return buffer; }
    const juce::AudioSampleBuffer& getBuffer() const noexcept { return buffer; }

    /** Channel pointers of the ranged buffer (marked as not clear). */
    float* const* getWritePointers() { return buffer.getArrayOfWritePointers(); }

    /** A script buffer referring to (not copying) one channel of the whole
        audio or of the ranged buffer; undefined for a missing channel. The
        view keeps the samples it refers to alive: after a load or range
        change it still reads the samples it was made for. */
    juce::var getChannelBuffer(int channelIndex, bool wholeAudio);

    double getSampleRate() const noexcept { return sampleRate; }

    bool isEmpty() const noexcept { return loadedBuffer.getNumChannels() == 0 || loadedBuffer.getNumSamples() == 0; }
    bool hasContent() const noexcept { return loadedBuffer.getNumChannels() > 0 || loadedBuffer.getNumSamples() > 0; }

    /** Takes audio handed over in memory; the reference becomes "{INTERNAL}". */
    void loadBuffer(const juce::AudioSampleBuffer& audio, double newSampleRate);

    /** loadBuffer() with the reference's audio, rate and loop range. */
    void loadFromSampleReference(SampleReference::Ptr s);

    /** Installs the ranged buffer; the caller holds the write lock, so the
        content change goes out under it. The old samples come back in
        newBuffer (a copy when channel views still refer to them). */
    void replaceBuffer(juce::AudioSampleBuffer& newBuffer);

    /** The active XYZ provider's editor, else an audio display; the caller owns it. */
    ComplexDataUIBase::EditorBase* createEditor();

    void setProvider(DataProvider::Ptr p) { provider = p; }
    DataProvider::Ptr getProvider() const { return provider; }

    /** Selects the XYZ provider of the next load (none for an empty id,
        "Single Sample" or a disabled id); neither loads nor clears. */
    void setXYZProvider(const juce::Identifier& id);

    juce::Array<juce::Identifier> getAvailableXYZProviders() const;
    juce::Identifier getCurrentXYZId() const;
    bool isXYZ() const noexcept { return xyzProvider != nullptr; }
    const juce::Array<XYZItem>& getXYZItems() const noexcept { return xyzItems; }
    SampleReference::Ptr getFirstXYZSample() const;

    void setDisabledXYZProviders(const juce::Array<juce::Identifier>& ids) { disabledXYZProviders = ids; }

    /** Registers a creator for this buffer; it comes before the shared
        entry of the id, so a creator bound to one controller never serves
        the buffers of another. */
    void registerXYZProvider(const juce::Identifier& id, const XYZProviderCreateFunction& f);

    /** While set, reference changes become undo steps. */
    void setLoadWithUndo(bool shouldUseUndo) noexcept { loadWithUndo = shouldUseUndo; }
    bool isLoadWithUndo() const noexcept { return loadWithUndo; }

    void addListener(Listener* l) { getUpdater().addEventListener(l); }
    void removeListener(Listener* l) { getUpdater().removeEventListener(l); }

private:
    /** Takes over replaced samples while channel views refer to them. */
    struct StorageKeeper : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<StorageKeeper>;
        juce::AudioSampleBuffer audio;
    };

    // Under the write lock: swaps in the new samples; while views refer to
    // the old ones, their keeper takes them and spare becomes the keeper.
    static void installStorage(juce::AudioSampleBuffer& target, juce::AudioSampleBuffer& incoming,
                               StorageKeeper::Ptr& keeper, StorageKeeper::Ptr& spare);

    juce::AudioSampleBuffer createSubBuffer(juce::Range<int> r) const;
    void clearLoadedAudio();

    // loadBuffer(), also taking the loop range when one is given
    void loadInternalAudio(const juce::AudioSampleBuffer& audio, double newSampleRate,
                           const juce::Range<int>* newLoopRange);

    double sampleRate = 0.0;
    bool loadWithUndo = false;
    bool lastLoadFailed = false;
    juce::Array<juce::Identifier> disabledXYZProviders;
    std::shared_ptr<XYZProviderFactory> factory;
    XYZProviderFactory ownProviders;
    juce::Range<int> bufferRange;
    juce::Range<int> loopRange;
    juce::String referenceString;
    juce::AudioSampleBuffer loadedBuffer;
    juce::AudioSampleBuffer buffer;
    StorageKeeper::Ptr loadedKeeper{new StorageKeeper()};
    StorageKeeper::Ptr rangedKeeper{new StorageKeeper()};
    DataProvider::Ptr provider;
    juce::Array<XYZItem> xyzItems;
    XYZProviderBase::Ptr xyzProvider;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MultiChannelAudioBuffer)
    JUCE_DECLARE_NON_COPYABLE(MultiChannelAudioBuffer)
};

} // namespace runa
