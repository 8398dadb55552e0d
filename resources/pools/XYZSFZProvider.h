#pragma once

#include "resources/pools/XYZSampleMapProvider.h"

namespace runa
{

/** The "SFZ" provider of audio-file slots: "{XYZ::SFZ}" followed by the
    absolute path of an SFZ file maps its regions to items, reading the
    samples relative to the file's folder. */
class XYZSFZProvider : public XYZSampleMapProvider
{
public:
    /** Reads the files the imported map names. */
    class SFZFileLoader : public MultiChannelAudioBuffer::DataProvider
    {
    public:
        explicit SFZFileLoader(const juce::File& sfzFile);

        MultiChannelAudioBuffer::SampleReference::Ptr loadFile(const juce::String& referenceString) override;

        /** The text as a file when it is an absolute path, else an empty file. */
        juce::File parseFileReference(const juce::String& referenceString) const override;

    private:
        juce::File sfzFile;
    };

    explicit XYZSFZProvider(MainController* mc);
    ~XYZSFZProvider() override;

    juce::Identifier getId() const override { return "SFZ"; }

    /** False for a path that is not absolute; an SFZ parsing error is thrown
        as its text ("Line n: message"). */
    bool parse(const juce::String& referenceString, juce::Array<MultiChannelAudioBuffer::XYZItem>& items) override;

    /** A key and velocity map of the samples, taking dropped SFZ files. */
    ComplexDataUIBase::EditorBase* createEditor(MultiChannelAudioBuffer* b) override;

    MultiChannelAudioBuffer::DataProvider::Ptr getDataProvider() override { return sfzLoader; }

    /** Registers "SampleMap" and "SFZ" with the buffer, for this controller. */
    static void registerProviders(MultiChannelAudioBuffer& buffer, MainController* mc);

private:
    MultiChannelAudioBuffer::DataProvider::Ptr sfzLoader;

    JUCE_DECLARE_WEAK_REFERENCEABLE(XYZSFZProvider)
};

} // namespace runa
