// Untrusted package metadata: the bytes are the metadata text of an ".rr1"
// sample archive. Whatever it says, the folder the package would install to
// is nothing or a folder directly below the expansions folder.

#include "frontend/MainController.h"
#include "modules/sampler/RlacArchiver.h"
#include "resources/expansions/ExpansionHandler.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>

namespace
{

struct PackageFuzzSetup
{
    PackageFuzzSetup()
    {
        fuzzfolder::useProcessHome();
        package = fuzzfolder::makeProcessFolder("runa-fuzz-package-").getChildFile("package.rr1");
        mc = new runa::MainController();
        handler = new runa::ExpansionHandler(mc);
    }

    juce::File package;
    runa::MainController* mc = nullptr;
    runa::ExpansionHandler* handler = nullptr;
};

PackageFuzzSetup& getSetup()
{
    static auto* setup = new PackageFuzzSetup();
    return *setup;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > runa::rlac::RlacArchiver::maxMetadataBytes)
        return 0;

    auto& setup = getSetup();

    // the metadata block as the archive writes it: its flag, the zero-ended text, the end flag
    juce::MemoryOutputStream out;
    out.writeInt(runa::rlac::RlacArchiver::BeginMetadata);
    out.write(data, size);
    out.writeByte(0);
    out.writeInt(runa::rlac::RlacArchiver::EndMetadata);
    setup.package.replaceWithData(out.getData(), out.getDataSize());

    const auto target = setup.handler->getTargetFolderForPackage(setup.package);
    FUZZ_CHECK(target == juce::File() || target.getParentDirectory() == setup.handler->getExpansionFolder());
    return 0;
}
