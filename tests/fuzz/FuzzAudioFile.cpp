// Untrusted audio files read outside the pool: the first byte picks the
// extension ("wav", "aif", "flac" or "ogg"), the rest is the file. The audio
// buffers of SFZ and mapped samples, a sampler sound with its peak scan, a
// dropped sample's map entry and the render tools' input read it; none may
// claim more frames than the bytes hold.

#include "core/util/CheckedAudioReader.h"
#include "modules/sampler/SampleFileMetadata.h"
#include "modules/sampler/StreamingSamplerSound.h"
#include "modules/sampler/StreamingSamplerSoundPool.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"
#include "tools/RenderInput.h"
#include "ui/data/MultiChannelAudioBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{

struct FileProvider : public runa::MultiChannelAudioBuffer::DataProvider
{
    FileProvider() { formatManager.registerBasicFormats(); }

    runa::MultiChannelAudioBuffer::SampleReference::Ptr loadFile(const juce::String&) override { return nullptr; }
    juce::File parseFileReference(const juce::String&) const override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 256 * 1024)
        return 0;

    static const auto folder = fuzzfolder::makeProcessFolder("runa-fuzz-audio-file-");
    static const juce::ReferenceCountedObjectPtr<FileProvider> provider(new FileProvider());

    const char* extensions[] = {".wav", ".aif", ".flac", ".ogg"};
    const auto file = folder.getChildFile(juce::String("fuzz") + extensions[data[0] % 4]);
    file.replaceWithData(data + 1, size - 1);

    // A whole file may hold at most as many frames as maxFramesPerByte per byte.
    const auto maxFrames = static_cast<std::int64_t>(size) * runa::CheckedAudioReader::maxFramesPerByte;

    const auto loaded = provider->loadAbsoluteFile(file, file.getFileName());
    FUZZ_CHECK(loaded != nullptr);
    FUZZ_CHECK(loaded->buffer.getNumSamples() <= maxFrames);

    runa::StreamingSamplerSound::Ptr sound = new runa::StreamingSamplerSound(file.getFullPathName());
    sound->checkFileReference();
    FUZZ_CHECK(sound->getLengthInSamples() <= maxFrames);
    FUZZ_CHECK(std::isfinite(sound->getPeakLevel()));

    // the file's own mapping and loop, as a dropped or parsed sample reads them
    if (const auto reader =
            runa::CheckedAudioReader::open(runa::StreamingSamplerSoundPool::getDefaultFormatManager(), file))
    {
        const auto properties = runa::createSamplePropertiesFromMetadata(reader->metadataValues);
        FUZZ_CHECK(properties.hasType("Metadata") && properties.getNumChildren() == 0);
        FUZZ_CHECK(properties.getNumProperties() <= 8);
    }

    // a render tool's input, read in blocks as a render reads it
    runa::RenderInput input;
    juce::String error, warning;

    if (input.openFile(file, error, warning))
    {
        FUZZ_CHECK(input.getNumInputFrames() <= maxFrames);
        juce::AudioBuffer<float> block(2, 4096);
        const auto frames = std::min<juce::int64>(input.getLength(), 1 << 20);

        for (juce::int64 done = 0; done < frames && input.read(block, 0, block.getNumSamples());)
            done += block.getNumSamples();
    }
    else
    {
        FUZZ_CHECK(error.isNotEmpty());
    }

    return 0;
}
