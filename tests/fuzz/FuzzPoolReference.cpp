// Untrusted reference texts as presets, sample maps and scripts store them:
// parsed for every resource kind, a reference that resolves to a file below
// a wildcard's folder never leaves that folder (also for the loaded
// expansion "Fuzz"), and its value form restores the same reference.

#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/expansions/Expansion.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/files/PoolReference.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

struct PoolReferenceFuzzSetup
{
    PoolReferenceFuzzSetup()
    {
        // the product folder goes to a home folder of this process, never the real one
        fuzzfolder::useProcessHome();

        samples = runa::FrontendHandler::getAppDataDirectory().getChildFile("Samples");
        runa::FrontendHandler::setGlobalSampleFolder(samples);
        audioFiles = runa::FrontendHandler::getAdditionalAudioFilesDirectory();
        mc = new runa::MainController();

        // one plain expansion, as the "FilesOnly" mode makes them
        auto& expansions = mc->getExpansionHandler();
        auto* controller = mc;
        expansions.setEnabled(true);
        expansions.setCreateFunction([controller](const juce::File& f) { return new runa::Expansion(controller, f); });

        expansionRoot = expansions.getExpansionFolder().getChildFile("Fuzz");
        expansionRoot.createDirectory();
        expansionRoot.getChildFile("expansion_info.xml").replaceWithText("<ExpansionInfo Name=\"Fuzz\"/>\n");
        expansions.scanExpansionFolder();
        expansion = expansions.getExpansionFromName("Fuzz");
    }

    runa::MainController* mc = nullptr; // deleted at exit
    runa::Expansion* expansion = nullptr;
    juce::File samples, audioFiles, expansionRoot;
};

PoolReferenceFuzzSetup& getSetup()
{
    static auto* setup = new PoolReferenceFuzzSetup();

    // The controller goes before the toolkit's own statics, so none of its
    // threads still runs while they are destroyed.
    static const bool teardown = std::atexit(
                                     []
                                     {
                                         delete setup->mc;
                                         setup->mc = nullptr;
                                     }) == 0;
    juce::ignoreUnused(teardown);
    return *setup;
}

/** By the paths: the toolkit's isAChildOf walks up by recursion, one file per level. */
bool isInside(const juce::File& f, const juce::File& folder)
{
    const auto root = folder.getFullPathName() + "/";
    return f == folder || (folder != juce::File() && f.getFullPathName().startsWith(root));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& setup = getSetup();
    const auto text = fuzztext::toText(data, size);

    for (int i = 0; i < runa::FileHandlerBase::numSubDirectories; ++i)
    {
        const auto type = static_cast<runa::FileHandlerBase::SubDirectory>(i);
        const runa::PoolReference ref(setup.mc, text, type);
        const auto file = ref.getFile();
        const auto& reference = ref.getReferenceString();

        FUZZ_CHECK(ref.getHashCode() == reference.hashCode64());

        if (file != juce::File() && reference.startsWith("{AUDIO_FILES}"))
            FUZZ_CHECK(isInside(file, setup.audioFiles));

        if (file != juce::File() && reference.startsWith("{PROJECT_FOLDER}"))
            FUZZ_CHECK(isInside(file, setup.samples));

        if (file != juce::File() && reference.startsWith("{SAMPLE_FOLDER}"))
            FUZZ_CHECK(isInside(file, setup.samples));

        // a text naming the expansion resolves inside its folder
        if (file != juce::File() && text.startsWith("{EXP::") &&
            ref.getMode() == runa::PoolReference::ExpansionRelative)
            FUZZ_CHECK(isInside(file, setup.expansionRoot));

        if (setup.expansion != nullptr && ref.getMode() != runa::PoolReference::ExpansionRelative)
        {
            const auto mapped = ref.withFileHandler(setup.expansion);

            if (mapped.getMode() == runa::PoolReference::ExpansionRelative && mapped.getFile() != juce::File())
                FUZZ_CHECK(isInside(mapped.getFile(), setup.expansionRoot));
        }

        const auto loose = ref.getFileForHandler(setup.mc->getSampleManager().getProjectHandler(), type);

        if (ref.isEmbeddedReference() && loose != juce::File())
            FUZZ_CHECK(isInside(loose, runa::FrontendHandler::getAppDataDirectory()));

        const runa::PoolReference restored(ref.createValue());
        FUZZ_CHECK(restored == ref);
        FUZZ_CHECK(restored.getMode() == ref.getMode());
        FUZZ_CHECK(restored.getReferenceString() == reference);
    }

    const auto audioFile = runa::FrontendHandler::getAudioFileForReference(text);

    if (audioFile != juce::File())
        FUZZ_CHECK(isInside(audioFile, setup.audioFiles));

    runa::PoolReference::getFileNameFromReference(text, true);
    runa::PoolReference::getFileNameFromReference(text, false);
    return 0;
}
