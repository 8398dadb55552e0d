// Untrusted monolith sample maps (binary value-tree form, as presets embed
// them) over a fixed pair of monolith files: the index is built or refused
// with a loading error, and every sample of every channel is preloaded, read
// with its loop and crossfade, forwards and reversed, without reading outside
// the files' data; its loop and crossfade stay inside the file.

#include "modules/sampler/RlacMonolithInfo.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "modules/sampler/StreamingHelpers.h"
#include "modules/sampler/StreamingSamplerSound.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"
#include "tests/fuzz/FuzzValueTree.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{

constexpr int monolithFrames = 3 * 4096 + 100;

/** Two stereo monolith files of a sine, "Fuzz.ch1" and "Fuzz.ch2", made once. */
const juce::Array<juce::File>& monolithFiles()
{
    static const juce::Array<juce::File> files = []
    {
        const auto folder = fuzzfolder::makeProcessFolder("fuzz_monolith_map_");
        juce::AudioBuffer<float> signal(2, monolithFrames);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < monolithFrames; ++i)
                signal.setSample(c, i, 0.5f * std::sin(0.01f * static_cast<float>(i * (c + 1))));

        juce::Array<juce::File> made;

        for (const char* name : {"Fuzz.ch1", "Fuzz.ch2"})
        {
            const auto f = folder.getChildFile(name);
            runa::RunaLosslessAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> w(
                format.createWriterFor(new juce::FileOutputStream(f), 44100.0, 2, 16, {}, 0));

            if (w != nullptr)
                w->writeFromAudioSampleBuffer(signal, 0, monolithFrames);

            made.add(f);
        }

        return made;
    }();

    return files;
}

void checkFinite(const runa::rlac::RlacSampleBuffer& b)
{
    juce::AudioBuffer<float> f(2, b.getNumSamples());
    b.convertToFloat(f.getArrayOfWritePointers(), 2, 0, b.getNumSamples());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < f.getNumSamples(); ++i)
            FUZZ_CHECK(std::isfinite(f.getSample(c, i)) && std::abs(f.getSample(c, i)) <= 2.0001f);
}

/** The sound's setters driven by the tree's own numbers, then its reads. */
void playSound(runa::StreamingSamplerSound& sound, const juce::ValueTree& sample, bool reversed)
{
    const auto value = [&](const char* id) { return runa::StreamingHelpers::toWholeNumber(sample.getProperty(id, 0)); };

    sound.setDelayPreloadInitialisation(true);
    sound.setSampleStart(value("SampleStart"));
    sound.setSampleEnd(value("SampleEnd") > 0 ? value("SampleEnd") : sound.getSampleEnd());
    sound.setLoopStart(value("LoopStart"));
    sound.setLoopEnd(value("LoopEnd"));
    sound.setLoopCrossfade(juce::jlimit(0, 1 << 16, value("LoopXFade")));
    sound.setLoopEnabled(static_cast<bool>(sample.getProperty("LoopEnabled", false)));
    sound.setReleaseStart(value("ReleaseStart"));
    sound.setReversed(reversed);

    try
    {
        sound.setDelayPreloadInitialisation(false);
        sound.setPreloadSize(2048, true);
    }
    catch (const runa::StreamingSamplerSound::LoadingError&)
    {
        return;
    }

    checkFinite(sound.getPreloadBuffer());

    // the loop lies inside the sample (unless the sample's range is empty),
    // and no crossfade is longer than the file
    FUZZ_CHECK(sound.getSampleEnd() < sound.getSampleStart() || sound.getLoopStart() <= sound.getLoopEnd());
    FUZZ_CHECK(sound.getCrossfadeBuffer() == nullptr ||
               sound.getCrossfadeBuffer()->getNumSamples() <= sound.getLengthInSamples());

    runa::rlac::RlacSampleBuffer b(false, 2, 5000);
    sound.increaseVoiceCount();

    for (int position : {0, 2048, 4000, sound.getSampleLength() - 100})
    {
        sound.fillSampleBuffer(b, 5000, juce::jmax(0, position), 0);
        checkFinite(b);
        sound.fillSampleBuffer(b, 3000, juce::jmax(0, position), 1);
        checkFinite(b);
    }

    sound.decreaseVoiceCount();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto tree = fuzztree::readTree(data, size);

    if (!tree.isValid() || tree.getNumChildren() > 16)
        return 0;

    runa::RlacMonolithInfo::Ptr info = new runa::RlacMonolithInfo(monolithFiles());

    try
    {
        info->fillMetadataInfo(tree);
    }
    catch (const runa::StreamingSamplerSound::LoadingError& e)
    {
        FUZZ_CHECK(e.errorDescription.isNotEmpty());
        return 0;
    }

    FUZZ_CHECK(info->getNumSamplesInMonolith() == tree.getNumChildren());

    for (int s = 0; s < info->getNumSamplesInMonolith(); ++s)
    {
        FUZZ_CHECK(info->getMonolithLength(s) >= 0 && info->getMonolithLength(s) <= monolithFrames + 4096);

        for (int channel = 0; channel < 2; ++channel)
        {
            for (bool reversed : {false, true})
            {
                runa::StreamingSamplerSound::Ptr sound = new runa::StreamingSamplerSound(info, channel, s);
                FUZZ_CHECK(sound->getSampleLength() >= 0);
                playSound(*sound, tree.getChild(s), reversed);
            }
        }
    }

    return 0;
}
