// Untrusted bytes as a downloaded ".rr1" sample archive: extracted into a
// scratch folder, its monolith entries decoded from FLAC and encoded as RLAC
// files. Whatever the bytes, nothing may be written beside the target folder,
// every entry name the archiver accepts must lie below it, no temporary file
// stays behind, and every monolith it writes opens as RLAC.

#include "core/util/Utf8.h"
#include "modules/sampler/RlacArchiver.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using runa::rlac::RlacArchiver;

namespace
{

/** A folder of its own for this process: "in" holds the archive, "out" is
    the target, and nothing else may ever appear in it. */
struct FuzzSandbox
{
    FuzzSandbox()
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("runa_fuzz_rlac_" + juce::String(juce::Random::getSystemRandom().nextInt64()));
        in = root.getChildFile("in");
        out = root.getChildFile("out");
        in.createDirectory();
        archive = in.getChildFile("archive.rr1");
    }

    ~FuzzSandbox() { root.deleteRecursively(false); }

    void checkNothingEscaped() const
    {
        for (const auto& f : root.findChildFiles(juce::File::findFilesAndDirectories, false))
            FUZZ_CHECK(f == in || f == out);

        for (const auto& f : in.findChildFiles(juce::File::findFilesAndDirectories, false))
            FUZZ_CHECK(f == archive);
    }

    /** The joined FLAC data and the RLAC file in the making are gone, and
        what the extraction wrote as a monolith reads as one. */
    void checkWrittenFiles() const
    {
        for (const auto& f : out.findChildFiles(juce::File::findFiles, true))
        {
            FUZZ_CHECK(f.getFileName() != "TmpFlac.flac" && !f.getFileName().contains("_temp"));

            if (f.hasFileExtension(".ch1;.ch2;.ch3;.ch4;.ch5;.rlac"))
            {
                runa::RunaLosslessAudioFormat format;
                std::unique_ptr<juce::AudioFormatReader> reader(
                    format.createReaderFor(new juce::FileInputStream(f), true));
                FUZZ_CHECK(reader != nullptr);
            }
        }
    }

    juce::File root, in, out, archive;
};

struct SilentListener : public RlacArchiver::Listener
{
    void onStatusMessage(const juce::String&) override {}
    void onVerboseMessage(const juce::String&) override {}
    void onCriticalError(const juce::String& m) override { FUZZ_CHECK(m.isNotEmpty()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzSandbox sandbox;

    if (!sandbox.archive.replaceWithData(data, size))
        return 0;

    RlacArchiver::getMetadataJSON(sandbox.archive);

    SilentListener listener;
    RlacArchiver archiver;
    archiver.setListener(&listener);

    double progress = 0.0, partProgress = 0.0, totalProgress = 0.0;

    // the overwrite mode and the options vary with the input
    sandbox.out.deleteRecursively(false);
    sandbox.out.createDirectory();

    RlacArchiver::DecompressData job;
    job.option = static_cast<int>(size % 3);
    job.normalise = (size / 3) % 2 == 1;
    job.readOnly = (size / 6) % 4 == 3;
    job.sourceFile = sandbox.archive;
    job.targetDirectory = sandbox.out;
    job.progress = &progress;
    job.partProgress = &partProgress;
    job.totalProgress = &totalProgress;

    archiver.extractSampleData(job);
    sandbox.checkNothingEscaped();
    sandbox.checkWrittenFiles();

    // the bytes as an entry name
    const auto* text = reinterpret_cast<const char*>(data);
    const auto n = static_cast<int>(size < 512 ? size : 512);

    if (runa::Utf8::isWellFormed(reinterpret_cast<const std::uint8_t*>(text), static_cast<std::size_t>(n)))
    {
        const auto f = RlacArchiver::getSafeTargetFile(sandbox.out, juce::String::fromUTF8(text, n));
        FUZZ_CHECK(f == juce::File() || f.isAChildOf(sandbox.out));
    }

    return 0;
}
