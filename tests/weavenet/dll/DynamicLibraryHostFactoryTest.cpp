/*
 * Loads small test libraries from a build folder and checks which ones are accepted, which names
 * and links are refused, and what a factory built on such a library answers. ProjectDll does the
 * loading and keeps the outcome as a load result; DynamicLibraryHostFactory passes its calls on to
 * it and completes the nodes the library fills. Counters inside the test library, read through
 * callProbe, show whether a call really reached it. The libraries must be built before these tests
 * can run.
 */
#include "weavenet/dll/DynamicLibraryHostFactory.h"

#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace
{

using dll::DynamicLibraryHostFactory;
using dll::ProjectDll;

juce::String libraryName(const char* stem)
{
    return juce::String(stem) + RUNA_TEST_DLL_SUFFIX;
}

ProjectDll::LoadSettings testSettings()
{
    ProjectDll::LoadSettings s;
    s.folder = juce::File(RUNA_TEST_DLL_FOLDER);
    return s;
}

// A refused library still gives a valid pointer, so callers have to look at getLoadResult or
// isLoaded before relying on it.
ProjectDll::Ptr loadTestLibrary(const char* stem = "runa_test_nodes")
{
    return new ProjectDll(testSettings(), libraryName(stem));
}

/** Calls one of the library's test probes directly. */
int callProbe(const char* probeName)
{
    // Opening a file that is already loaded gives the same image, so the probe sees the counters
    // that the factory's calls changed. This needs the factory to hold the library meanwhile;
    // otherwise the counters would start afresh with each load.
    juce::DynamicLibrary lib(
        juce::File(RUNA_TEST_DLL_FOLDER).getChildFile(libraryName("runa_test_nodes")).getFullPathName());
    auto probe = reinterpret_cast<std::int32_t (*)()>(lib.getFunction(probeName));
    // -1 stands for a probe that could not be found, which no counter can return as they start at
    // 0 and go up.
    return probe != nullptr ? probe() : -1;
}

//==============================================================================
TEST(ProjectDll, LoadsALibraryThatExportsAllFunctions)
{
    auto dll = loadTestLibrary();

    // An assertion, because the answers of a library that did not load would make the checks below
    // meaningless.
    ASSERT_TRUE(dll->getLoadResult().wasOk()) << dll->getLoadResult().getErrorMessage();
    EXPECT_EQ(dll->getNumNodes(), 2);
    EXPECT_EQ(dll->getNodeId(0), "library_gain");
    EXPECT_EQ(dll->getNodeId(1), "library_poly_gain");
    // An index past the two nodes: the library writes no characters and returns length 0, which
    // becomes an empty string.
    EXPECT_EQ(dll->getNodeId(7), juce::String());
    EXPECT_EQ(dll->getHash(1), 1001);
    EXPECT_EQ(dll->getWrapperType(1), 1);
    // Node 0 has one object of data type 1, a slider pack.
    EXPECT_EQ(dll->getNumDataObjects(0, 1), 1);
}

TEST(ProjectDll, LooksUpTheElevenFunctionsInOrder)
{
    const char* expected[] = {"getHash",        "getWrapperType",   "getNumNodes",         "getNodeId",
                              "initOpaqueNode", "deInitOpaqueNode", "getNumDataObjects",   "getError",
                              "clearError",     "isThirdPartyNode", "getDllVersionCounter"};

    // The loop is bounded by NumFunctions, so the list above must be extended together with the
    // interface.
    for (int i = 0; i < ProjectDll::NumFunctions; ++i)
        EXPECT_STREQ(ProjectDll::getFunctionName(i), expected[i]);

    // 11 is the first index past the end; it gives an empty name, not a null pointer.
    EXPECT_STREQ(ProjectDll::getFunctionName(11), "");
}

TEST(ProjectDll, RefusesLibrariesThatDoNotMatchTheInterface)
{
    const juce::String mismatch =
        "DLL Version mismatch. The DLL API has changed Reexport your nodes in order to use the dll.";

    struct Case
    {
        const char* stem;
        juce::String message;
    };

    // A missing version function and a wrong version give the same message. The last library gets
    // past the version check, so its error names the function it lacks.
    const Case cases[] = {
        {"runa_test_nodes_no_version", mismatch},
        {"runa_test_nodes_old_version", mismatch},
        {"runa_test_nodes_no_num_nodes",
         "Can't find function getNumNodes() in " + libraryName("runa_test_nodes_no_num_nodes")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stem);
        auto dll = loadTestLibrary(c.stem);

        EXPECT_TRUE(dll->getLoadResult().failed());
        EXPECT_EQ(dll->getLoadResult().getErrorMessage(), c.message);
        EXPECT_FALSE(dll->isLoaded());

        // nothing is forwarded to a refused library
        EXPECT_EQ(dll->getNumNodes(), 0);
        EXPECT_EQ(dll->getNodeId(0), juce::String());
        EXPECT_EQ(dll->getError().error, 0);

        // A fresh node for each case, so a null object pointer shows that the refused call left it
        // untouched.
        OpaqueNode n;
        EXPECT_FALSE(dll->initOpaqueNode(&n, 0, false));
        EXPECT_EQ(n.getObjectPtr(), nullptr);
    }
}

TEST(ProjectDll, AMissingOrUnloadableFileCannotBeFound)
{
    // TemporaryFile supplies a unique path, which is turned into a folder here. Its destructor
    // would not remove a folder with content, hence the recursive delete at the end.
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE(folder.createDirectory().wasOk());

    const auto notALibrary = folder.getChildFile("broken" RUNA_TEST_DLL_SUFFIX);
    ASSERT_TRUE(notALibrary.replaceWithText("not a library"));

    ProjectDll::LoadSettings s;
    s.folder = folder;

    // A file that exists but is no library gives the same message as one that is absent.
    for (const auto& name : {juce::String("missing" RUNA_TEST_DLL_SUFFIX), notALibrary.getFileName()})
    {
        SCOPED_TRACE(name);
        ProjectDll dll(s, name);
        EXPECT_EQ(dll.getLoadResult().getErrorMessage(),
                  "Can't find DLL file " + folder.getChildFile(name).getFullPathName());
        EXPECT_EQ(dll.getNumNodes(), 0);
    }

    folder.deleteRecursively();
}

TEST(ProjectDll, LoadsOnlyPlainFileNamesFromTheSettingsFolder)
{
    const auto realLibrary = juce::File(RUNA_TEST_DLL_FOLDER).getChildFile(libraryName("runa_test_nodes"));
    // Makes sure the library is really there, so the refusals below are due to the name and not to
    // a missing file.
    ASSERT_TRUE(realLibrary.existsAsFile());

    // Covers an absolute path, steps to a parent, both kinds of slash, a drive prefix and the
    // empty name. Two dots in a row are refused even inside a plain file name.
    const juce::String refusedNames[] = {
        realLibrary.getFullPathName(),
        "../test_dlls/" + libraryName("runa_test_nodes"),
        "..",
        "sub/" + libraryName("runa_test_nodes"),
        "sub\\" + libraryName("runa_test_nodes"),
        "C:" + libraryName("runa_test_nodes"),
        "runa..test" RUNA_TEST_DLL_SUFFIX,
        "",
    };

    for (const auto& name : refusedNames)
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ProjectDll::isValidLibraryName(name));

        ProjectDll dll(testSettings(), name);
        EXPECT_FALSE(dll.isLoaded());
        EXPECT_TRUE(dll.getLoadResult().getErrorMessage().startsWith("Invalid DLL name \""));
        EXPECT_EQ(dll.getNumNodes(), 0);
    }

    // The counter-check: the same library under its plain name is valid.
    EXPECT_TRUE(ProjectDll::isValidLibraryName(libraryName("runa_test_nodes")));
}

TEST(ProjectDll, NothingLoadsWithoutAFolder)
{
    // The name is valid, so the default settings without a folder are the one reason to fail.
    ProjectDll dll({}, libraryName("runa_test_nodes"));
    EXPECT_FALSE(dll.isLoaded());
    EXPECT_EQ(dll.getLoadResult().getErrorMessage(), "No DLL folder is set");
}

TEST(ProjectDll, ALinkMayNotLeadOutOfTheFolder)
{
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE(folder.createDirectory().wasOk());

    const auto realLibrary = juce::File(RUNA_TEST_DLL_FOLDER).getChildFile(libraryName("runa_test_nodes"));
    const auto outsideLink = folder.getChildFile("outside" RUNA_TEST_DLL_SUFFIX);
    // The link's own name is plain and lies in the folder, so it can be refused only by looking at
    // where it leads.
    ASSERT_TRUE(realLibrary.createSymbolicLink(outsideLink, true));

    ProjectDll::LoadSettings s;
    s.folder = folder;

    ProjectDll refused(s, outsideLink.getFileName());
    EXPECT_FALSE(refused.isLoaded());
    EXPECT_TRUE(refused.getLoadResult().getErrorMessage().startsWith("Invalid DLL name \""));

    // a link to a library inside the folder is fine
    const auto copy = folder.getChildFile("copy" RUNA_TEST_DLL_SUFFIX);
    ASSERT_TRUE(realLibrary.copyFileTo(copy));
    const auto insideLink = folder.getChildFile("inside" RUNA_TEST_DLL_SUFFIX);
    ASSERT_TRUE(copy.createSymbolicLink(insideLink, true));

    ProjectDll accepted(s, insideLink.getFileName());
    EXPECT_TRUE(accepted.isLoaded()) << accepted.getLoadResult().getErrorMessage();

    // a long chain of links inside the folder that ends outside it
    auto chainTarget = realLibrary;

    // chain0 points to the real library, chain1 to chain0, and so on up to chain19. Each link but
    // the first has a target inside the folder, so the check must follow all 20 steps to notice
    // the end outside.
    for (int i = 0; i < 20; ++i)
    {
        const auto link = folder.getChildFile("chain" + juce::String(i) + RUNA_TEST_DLL_SUFFIX);
        ASSERT_TRUE(chainTarget.createSymbolicLink(link, true));
        chainTarget = link;
    }

    ProjectDll chained(s, chainTarget.getFileName());
    EXPECT_FALSE(chained.isLoaded());
    EXPECT_TRUE(chained.getLoadResult().getErrorMessage().startsWith("Invalid DLL name \""));

    folder.deleteRecursively();
}

//==============================================================================
TEST(DynamicLibraryHostFactory, FillsNodesThroughTheLibrary)
{
    // Set up before the node is filled, because filling a node that can be polyphonic enters its
    // id in this registry.
    NodePropertyRegistry::Holder registry;
    DynamicLibraryHostFactory f(loadTestLibrary());

    ASSERT_EQ(f.getNumNodes(), 2);
    EXPECT_EQ(f.getId(1), "library_poly_gain");
    EXPECT_EQ(f.getHash(0), 1000);
    EXPECT_EQ(f.getWrapperType(0), 0);
    EXPECT_EQ(f.getNumDataObjects(1, 0), 2);

    OpaqueNode n;
    ASSERT_TRUE(f.initOpaqueNode(&n, 1, true));
    EXPECT_TRUE(n.isPoly);
    EXPECT_TRUE(n.canBePolyphonic);
    // The library's initOpaqueNode does not set these counts; the factory asks getNumDataObjects
    // for them and stores them in the node.
    EXPECT_EQ(n.getNumDataObjects(0), 2);
    EXPECT_EQ(n.getNumDataObjects(1), 0);
    EXPECT_TRUE(registry->getNodeIds("IsPolyphonic").contains(juce::var("library_poly_gain")));

    PrepareSpecs specs;
    specs.sampleRate = 44100.0;
    specs.blockSize = 8;
    specs.numChannels = 2;
    n.prepare(&specs);

    float left[8], right[8];
    // The library's gain is 0.5, so 1 becomes 0.5 on the left and 4 becomes 2 on the right.
    std::fill(std::begin(left), std::end(left), 1.0f);
    std::fill(std::begin(right), std::end(right), 4.0f);
    float* channels[2] = {left, right};

    ProcessData d;
    d.data = channels;
    d.numChannels = 2;
    d.numSamples = 8;
    n.process(d);

    EXPECT_FLOAT_EQ(left[7], 0.5f);
    EXPECT_FLOAT_EQ(right[0], 2.0f);

    // The count is shared by all nodes of the loaded library, so the test compares the difference
    // and not a fixed number.
    const int deInitsBefore = callProbe("getNumDeInits");
    f.deInitOpaqueNode(&n);
    EXPECT_EQ(callProbe("getNumDeInits"), deInitsBefore + 1);
}

TEST(DynamicLibraryHostFactory, ReadsBackAndClearsTheLibraryError)
{
    DynamicLibraryHostFactory f(loadTestLibrary());

    // Declared after the factory and so destroyed before it, while the library code its function
    // pointers refer to is still loaded.
    OpaqueNode n;
    ASSERT_TRUE(f.initOpaqueNode(&n, 0, false));

    PrepareSpecs specs;
    specs.sampleRate = 44100.0;
    // Above the library's limit of 4096, so prepare stores an error with the limit as expected and
    // 8192 as actual.
    specs.blockSize = 8192;
    specs.numChannels = 2;
    n.prepare(&specs);

    const auto e = f.getError();
    EXPECT_EQ(e.error, Error::BlockSizeMismatch);
    EXPECT_EQ(e.expected, 4096);
    EXPECT_EQ(e.actual, 8192);

    // The error sits in a variable of the library and stays there until it is cleared.
    f.clearError();
    EXPECT_TRUE(f.getError().isOk());
}

TEST(DynamicLibraryHostFactory, ThirdPartyQueriesStayWithinTheNodeCount)
{
    DynamicLibraryHostFactory f(loadTestLibrary());
    ASSERT_EQ(f.getNumNodes(), 2);

    int queries = callProbe("getNumThirdPartyQueries");
    EXPECT_TRUE(f.isThirdPartyNode(1));
    // The expected count is raised in the same step, so the loop below compares against the new
    // value.
    EXPECT_EQ(callProbe("getNumThirdPartyQueries"), ++queries);

    // The library itself would also answer false for 2 and -1, so the unchanged count is what
    // shows that the factory does not ask it.
    for (const int index : {2, -1})
    {
        EXPECT_FALSE(f.isThirdPartyNode(index));
        EXPECT_EQ(callProbe("getNumThirdPartyQueries"), queries);
    }
}

TEST(DynamicLibraryHostFactory, WithoutALoadedLibraryEveryCallAnswersEmpty)
{
    DynamicLibraryHostFactory none(nullptr);
    DynamicLibraryHostFactory refused(loadTestLibrary("runa_test_nodes_old_version"));

    // The two cases differ in the hash alone: -1 without a library object, 0 with one that was
    // refused.
    EXPECT_EQ(none.getHash(0), -1);
    EXPECT_EQ(refused.getHash(0), 0);

    for (auto* f : {&none, &refused})
    {
        EXPECT_EQ(f->getNumNodes(), 0);
        EXPECT_EQ(f->getId(0), juce::String());
        EXPECT_EQ(f->getNumDataObjects(0, 1), 0);
        EXPECT_EQ(f->getWrapperType(1), 0);
        EXPECT_EQ(f->getError().error, 0);
        EXPECT_FALSE(f->isThirdPartyNode(0));
        f->clearError();

        OpaqueNode n;
        EXPECT_FALSE(f->initOpaqueNode(&n, 0, false));
        EXPECT_EQ(n.getObjectPtr(), nullptr);
        // Must be harmless for a node that was never filled, as a host may clean up after a failed
        // init.
        f->deInitOpaqueNode(&n);
    }
}

} // namespace
} // namespace weavenet
