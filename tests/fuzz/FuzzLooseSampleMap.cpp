// Untrusted loose sample-map files: the bytes are an ".xml" file in the
// project's sample-map folder, which a sampler loads by reference. A map
// that loads gives one sound per "sample" child the checked reader finds;
// one that does not leaves the sampler's sounds as they were.

#include "frontend/SampleManager.h"
#include "modules/sampler/ModulatorSampler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/support/XmlFileReader.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <cstddef>
#include <cstdint>

namespace
{

struct SampleMapFuzzSetup
{
    SampleMapFuzzSetup()
    {
        fuzzfolder::useProcessHome();
        mc = new runa::test::MasterChainController(4);
        sampler = new runa::ModulatorSampler(mc, "Sampler", 4);
        mc->getChain().getHandler()->add(sampler, nullptr);

        file = mc->getSampleManager().getProjectHandler().getRootFolder().getChildFile("SampleMaps/Fuzz.xml");
        file.getParentDirectory().createDirectory();
    }

    runa::test::MasterChainController* mc = nullptr;
    runa::ModulatorSampler* sampler = nullptr;
    juce::File file;
};

SampleMapFuzzSetup& getSetup()
{
    static auto* setup = new SampleMapFuzzSetup();
    return *setup;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;

    auto& setup = getSetup();
    setup.file.replaceWithData(data, size);
    setup.sampler->getSampleMap()->clear(false);

    const runa::PoolReference reference(setup.mc, "{PROJECT_FOLDER}Fuzz", runa::FileHandlerBase::SampleMaps);
    const bool loaded = setup.sampler->loadSampleMap(reference);

    // types are case-sensitive in the tree, unlike the toolkit's tag-name test
    juce::String error;
    const auto xml = runa::XmlFileReader::read(setup.file, error);
    const auto tree = xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
    int numSamples = 0;

    for (const auto& child : tree)
        numSamples += child.hasType("sample") ? 1 : 0;

    FUZZ_CHECK(setup.sampler->getSounds().size() == (loaded ? numSamples : 0));
    FUZZ_CHECK(!loaded || tree.hasType("samplemap"));
    return 0;
}
