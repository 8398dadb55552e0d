#pragma once

#include "core/objects/ControlledObject.h"
#include "modules/sampler/RlacMonolithInfo.h"
#include "ui/data/MultiChannelAudioBuffer.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** The "SampleMap" provider of audio-file slots: "{XYZ::SampleMap}" followed
    by a sample-map pool reference maps every sample of that map to an item.
    Gain, pan, sample range, loop and loop crossfade of a sample are baked
    into its audio, its pitch into the item's root. */
class XYZSampleMapProvider : public MultiChannelAudioBuffer::XYZProviderBase, public ControlledObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<XYZSampleMapProvider>;

    /** Reads samples named by pool references in the "Samples" folder. */
    class FileBasedDataProvider : public MultiChannelAudioBuffer::DataProvider
    {
    public:
        explicit FileBasedDataProvider(XYZSampleMapProvider* p);

        MultiChannelAudioBuffer::SampleReference::Ptr loadFile(const juce::String& referenceString) override;
        juce::File parseFileReference(const juce::String& referenceString) const override;

    private:
        juce::WeakReference<XYZSampleMapProvider> provider;
    };

    /** Reads the samples of a map saved as monoliths through the sound pool's
        monolith index, each cut to its sample range. */
    class MonolithDataProvider : public MultiChannelAudioBuffer::DataProvider
    {
    public:
        /** Finds or makes the map's monolith index; throws a failed
            juce::Result or the index's loading error. */
        MonolithDataProvider(XYZSampleMapProvider* p, const juce::ValueTree& sampleMap);

        MultiChannelAudioBuffer::SampleReference::Ptr loadFile(const juce::String& referenceString) override;
        juce::File parseFileReference(const juce::String&) const override { return {}; }

    private:
        juce::WeakReference<XYZSampleMapProvider> provider;
        RlacMonolithInfo::Ptr monolithInfo;
        juce::ValueTree sampleMap;
    };

    explicit XYZSampleMapProvider(MainController* mc);
    ~XYZSampleMapProvider() override;

    juce::Identifier getId() const override { return "SampleMap"; }

    /** False when the map is missing, its monoliths are not found or a sample fails to load. */
    bool parse(const juce::String& referenceString, juce::Array<MultiChannelAudioBuffer::XYZItem>& items) override;

    /** A key and velocity map of the samples. */
    ComplexDataUIBase::EditorBase* createEditor(MultiChannelAudioBuffer* b) override;

    MultiChannelAudioBuffer::DataProvider::Ptr getDataProvider() override { return dataProvider; }

    /** One item per "sample" child; a failed sample load throws its error
        text, a monolith map whose files are missing a failed Result. */
    void createItemsFromSampleMap(const juce::ValueTree& sampleMap,
                                  juce::Array<MultiChannelAudioBuffer::XYZItem>& items);

    /** Bakes the sample's properties into the item. True when its audio
        changed; changed audio is the item's own copy, never the pooled one. */
    static bool applySampleProperties(const juce::ValueTree& sample, MultiChannelAudioBuffer::XYZItem& item);

    /** The controller's pool of loaded XYZ samples. */
    static MultiChannelAudioBuffer::XYZPool::Ptr getSharedPool(MainController* mc);

protected:
    MultiChannelAudioBuffer::DataProvider::Ptr dataProvider;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(XYZSampleMapProvider)
};

} // namespace runa
