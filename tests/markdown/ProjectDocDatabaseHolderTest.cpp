/*
 * Tests how ProjectDocDatabaseHolder picks its folders, registers content readers, starts updates
 * and keeps the repository path in DocSettings.xml. The fixture tests build holders directly on a
 * temporary application data folder and pass no controller; the last test gets its holder from a
 * MainController instead. The root folder follows the stored repository as long as that names an
 * existing folder, and otherwise falls back to the cache folder, which stays the same throughout.
 */
#include "markdown/ProjectDocDatabaseHolder.h"

#include "frontend/MainController.h"
#include "markdown/DatabaseCrawler.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

class ProjectDocDatabaseHolderTest : public ::testing::Test
{
protected:
    void SetUp() override { appData.createDirectory(); }
    void TearDown() override { appData.deleteRecursively(); }

    // GoogleTest makes a new fixture object for each test, so the tests do not share this folder
    // or a settings file in it.
    juce::File appData = test::uniqueTempFolder("projectdocs");
};

TEST_F(ProjectDocDatabaseHolderTest, TheDocumentationFolderIsUsedFromItsCache)
{
    ProjectDocDatabaseHolder holder(nullptr, appData);
    const auto folder = appData.getChildFile("Documentation");

    EXPECT_EQ(holder.getDocumentationRootFolder(), folder);
    EXPECT_EQ(holder.getDocumentationCacheFolder(), folder);
    EXPECT_TRUE(holder.usesCachedDocumentation());
    // Making the holder must not create the folder; the test does that itself below.
    EXPECT_FALSE(holder.documentationFolderExists());

    ASSERT_TRUE(folder.createDirectory());
    EXPECT_TRUE(holder.documentationFolderExists());
    EXPECT_TRUE(holder.usesCachedDocumentation()) << "even with a root folder";
}

TEST_F(ProjectDocDatabaseHolderTest, ViewersGetTheDefaultResolverAndTheCacheReaders)
{
    ProjectDocDatabaseHolder holder(nullptr, appData);
    MarkdownContentProcessor viewer(holder);
    // Called by hand here, so the counts below cover what this one call adds to the processor.
    holder.registerDocumentationProviders(viewer);

    ASSERT_EQ(viewer.getNumLinkResolvers(), 2);
    ASSERT_EQ(viewer.getNumImageProviders(), 1);
    EXPECT_EQ(viewer.getLinkResolver(1)->getId().toString(), "DefaultLinkResolver") << "by descending priority";

    // The casts check the concrete reader types, and the root folders below show that both read
    // from the cache folder.
    auto* resolver = dynamic_cast<DatabaseCrawler::Resolver*>(viewer.getLinkResolver(0));
    auto* provider = dynamic_cast<DatabaseCrawler::Provider*>(viewer.getImageProvider(0));
    ASSERT_NE(resolver, nullptr);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(resolver->getRootFolder(), holder.getDocumentationCacheFolder());
    EXPECT_EQ(provider->getRootFolder(), holder.getDocumentationCacheFolder());
    EXPECT_EQ(provider->getParentParser(), nullptr);
}

TEST_F(ProjectDocDatabaseHolderTest, OnlyANewAddressStartsAnUpdate)
{
    ProjectDocDatabaseHolder holder(nullptr, appData);
    EXPECT_EQ(holder.getCurrentUpdate(), nullptr);

    const juce::URL a("http://127.0.0.1:9/a"), b("http://127.0.0.1:9/b");

    holder.setDocumentationBaseUrl(a);
    // The repeated address must not count as a change, so one update is expected after two calls.
    holder.setDocumentationBaseUrl(a);
    EXPECT_EQ(holder.getNumUpdatesStarted(), 1);
    EXPECT_EQ(holder.getDocumentationBaseUrl(), a);

    auto* update = holder.getCurrentUpdate();
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(update->isImmediate());
    EXPECT_FALSE(update->isEditing());
    EXPECT_EQ(&update->getHolder(), &holder);

    // A different address is a change again and brings the count to 2.
    holder.setDocumentationBaseUrl(b);
    EXPECT_EQ(holder.getNumUpdatesStarted(), 2);
}

TEST_F(ProjectDocDatabaseHolderTest, TheRepositorySettingIsUsedOnlyWhenItNamesAFolder)
{
    const auto cache = appData.getChildFile("Documentation");
    const auto repo = appData.getChildFile("repo");
    const auto aFile = appData.getChildFile("plain.txt");
    ASSERT_TRUE(repo.createDirectory());
    ASSERT_TRUE(aFile.replaceWithText("x"));

    const auto entry = [](const juce::String& path)
    { return "<DocSettings><DocRepository value=\"" + path + "\"/></DocSettings>"; };

    // A problem is expected where a path is given but cannot be used. An absent file, broken XML
    // and an empty value count as nothing set, so they fall back to the cache folder without a
    // message.
    const struct
    {
        const char* name;
        juce::String fileText;
        juce::File root;
        bool problem;
    } cases[] = {
        {"no settings file", {}, cache, false},
        {"not XML", "<DocSettings><Doc", cache, false},
        {"empty value", entry(""), cache, false},
        {"relative path", entry("repo"), cache, true},
        {"a file", entry(aFile.getFullPathName()), cache, true},
        {"a missing folder", entry(appData.getChildFile("gone").getFullPathName()), cache, true},
        {"a folder", entry(repo.getFullPathName()), repo, false},
    };

    for (const auto& c : cases)
    {
        const auto settings = appData.getChildFile("DocSettings.xml");
        // Removes the file of the previous row; otherwise the "no settings file" row could read a
        // leftover.
        settings.deleteFile();

        // An empty text stands for no file at all, not for an empty file.
        if (c.fileText.isNotEmpty())
        {
            ASSERT_TRUE(settings.replaceWithText(c.fileText));
        }

        ProjectDocDatabaseHolder holder(nullptr, appData);
        EXPECT_EQ(holder.getDocSettingsFile(), settings);
        EXPECT_EQ(holder.getDocumentationRootFolder(), c.root) << c.name;
        EXPECT_EQ(holder.getDocumentationCacheFolder(), cache) << c.name;
        EXPECT_EQ(holder.getRepositoryProblem().isNotEmpty(), c.problem) << c.name;
        // Reading a path to a missing folder must not create that folder.
        EXPECT_FALSE(appData.getChildFile("gone").exists()) << c.name;
        // A missing file is mapped to an empty string, which matches the first row and also shows
        // that no file was created for it.
        EXPECT_EQ(settings.existsAsFile() ? settings.loadFileAsString() : juce::String(), c.fileText)
            << c.name << ": reading never writes";
    }
}

TEST_F(ProjectDocDatabaseHolderTest, StoringTheRepositoryWritesTheSettingsFile)
{
    ProjectDocDatabaseHolder holder(nullptr, appData);
    const auto repo = appData.getChildFile("repo");

    // The refusal has to come before any write, so neither the settings file nor the folder may
    // exist afterwards.
    EXPECT_TRUE(holder.storeRepositoryFolder(repo).failed()) << "a missing folder is refused";
    EXPECT_FALSE(holder.getDocSettingsFile().exists());
    EXPECT_FALSE(repo.exists());

    ASSERT_TRUE(repo.createDirectory());
    ASSERT_TRUE(holder.storeRepositoryFolder(repo).wasOk());
    // The same holder reports the new root right away, without being made again.
    EXPECT_EQ(holder.getDocumentationRootFolder(), repo);
    EXPECT_TRUE(holder.getRepositoryProblem().isEmpty());

    // Reads the file with the plain XML parser rather than through a holder, so a matching mistake
    // in writing and reading cannot hide a wrong format.
    auto xml = juce::parseXML(holder.getDocSettingsFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("DocSettings"));
    ASSERT_NE(xml->getChildByName("DocRepository"), nullptr);
    EXPECT_EQ(xml->getChildByName("DocRepository")->getStringAttribute("value"), repo.getFullPathName());
    EXPECT_TRUE(holder.getDocSettingsFile().loadFileAsString().contains("encoding=\"UTF-8\""));

    // a settings file that cannot be written is a failure, not a success
    {
        const auto blockedData = appData.getChildFile("blocked");
        // a folder with content in the file's place
        ASSERT_TRUE(blockedData.getChildFile("DocSettings.xml/keep").create());
        // DocSettings.xml is a folder here. Making the holder has to cope with that, and the
        // failure is expected from storing.
        ProjectDocDatabaseHolder blocked(nullptr, blockedData);
        const auto r = blocked.storeRepositoryFolder(repo);
        EXPECT_TRUE(r.failed());
        // The message has to name the file, so the user can tell what could not be written.
        EXPECT_TRUE(r.getErrorMessage().contains("DocSettings.xml"));
    }

    // a folder that disappears later falls back to the cache folder
    ASSERT_TRUE(repo.deleteRecursively());
    // The holder was told nothing about the deletion, so the stored folder has to be checked again
    // when the root is asked for, not just when it is stored.
    EXPECT_EQ(holder.getDocumentationRootFolder(), appData.getChildFile("Documentation"));
    EXPECT_TRUE(holder.getRepositoryProblem().isNotEmpty());
}

// Uses no fixture, because the controller decides where the holder keeps its data. The first call
// makes the holder and the later ones return the same pointer, with or without an address.
TEST(ProjectDocHolderOfTheController, IsMadeOnceAndTakesTheAddress)
{
    MainController mc;
    auto* holder = mc.getProjectDocHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getMainController(), &mc);
    EXPECT_EQ(mc.getProjectDocHolder(), holder);
    EXPECT_TRUE(holder->isCachedDataUsageForced());
    EXPECT_EQ(holder->getNumRebuildRequests(), 1) << "built once when made";
    EXPECT_FALSE(holder->getDatabase().createFooter);

    const juce::URL url("http://127.0.0.1:9/");
    EXPECT_EQ(mc.getProjectDocHolder(url), holder);
    EXPECT_EQ(mc.getProjectDocHolder(url), holder);
    EXPECT_EQ(holder->getDocumentationBaseUrl(), url);
    // Two calls with the same address start one update, and the earlier calls without an address
    // started none.
    EXPECT_EQ(holder->getNumUpdatesStarted(), 1);
}

} // namespace
} // namespace runa
