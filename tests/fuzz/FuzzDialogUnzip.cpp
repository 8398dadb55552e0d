// Untrusted zip archives of installer dialogs: whatever the entries are
// named, the unzip task writes only below its target folder, creates no
// links and never follows one; an archive it refuses leaves nothing behind,
// and dropping the first folder refuses the archives it refuses without.

#include "dialogs/UnzipTask.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>

namespace
{

// The target is all the sandbox holds, with no link below it.
void checkTree(const juce::File& sandbox, const juce::File& target)
{
    fuzzfolder::walkBelow(sandbox, false,
                          [&](const char* name, bool isLink)
                          {
                              FUZZ_CHECK(!isLink);
                              juce::ignoreUnused(name);
                          });

    for (const auto& f : sandbox.findChildFiles(juce::File::findFilesAndDirectories, false))
        FUZZ_CHECK(f == target);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace runa::multipage;

    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    static const auto sandbox = fuzzfolder::makeProcessFolder("fuzz_dialog_unzip_");
    juce::ignoreUnused(gui);

    const auto target = sandbox.getChildFile("target");

    State::Ptr state = new State(juce::var());
    juce::ReferenceCountedObjectPtr<factory::BackgroundTask::WaitJob> job =
        new factory::BackgroundTask::WaitJob(*state, juce::var());

    int numRefused = 0;

    for (const bool skipFirstFolder : {false, true})
    {
        fuzzfolder::emptyFolder(target);
        target.createDirectory();

        auto* o = new juce::DynamicObject();
        o->setProperty("SkipFirstFolder", skipFirstFolder);
        o->setProperty("DecodeFlac", true);
        const juce::var info(o);

        juce::ZipFile zip(new juce::MemoryInputStream(data, size, false), true);
        const auto r = factory::UnzipTask::extract(*job, zip, "fuzz.zip", target, info, false);
        checkTree(sandbox, target);

        if (r.failed())
            FUZZ_CHECK(target.getNumberOfChildFiles(juce::File::findFilesAndDirectories) == 0);

        numRefused += r.failed() ? 1 : 0;
    }

    FUZZ_CHECK(numRefused != 1);

    return 0;
}
