// Untrusted sample map trees (binary value-tree form) loaded into a sampler:
// every "sample" child becomes one sound, the group count stays in range and
// the sound queries answer for every note.

#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/StreamingHelpers.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzValueTree.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto tree = fuzztree::readTree(data, size);

    if (!tree.isValid())
        return 0;

    runa::test::MasterChainController mc(4);
    auto* sampler = new runa::ModulatorSampler(&mc, "Sampler", 4);
    mc.getChain().getHandler()->add(sampler, nullptr);

    sampler->getSampleMap()->load(tree);

    int numSamples = 0;

    for (auto c : tree)
        numSamples += c.hasType("sample") ? 1 : 0;

    // a monolithic map whose files are not there loads no samples
    const bool monolithic = runa::StreamingHelpers::toWholeNumber(tree.getProperty("SaveMode", 0)) == 2;
    const bool noMonolith = monolithic && sampler->getSampleMap()->getMonolithInfo() == nullptr;
    FUZZ_CHECK(sampler->getSounds().size() == (noMonolith ? 0 : numSamples));
    FUZZ_CHECK(sampler->getNumGroups() >= 1 && sampler->getNumGroups() <= runa::ModulatorSampler::MaxNumGroups);
    FUZZ_CHECK(!sampler->getChannels().empty());

    for (int note = 0; note < 128; ++note)
    {
        sampler->isNoteNumberMapped(note);
        FUZZ_CHECK(sampler->getNumGroupsFor(note, 127) >= 0);
    }

    sampler->getSampleMap()->clear(false);
    FUZZ_CHECK(sampler->getSounds().size() == 0);
    return 0;
}
