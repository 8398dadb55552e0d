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

    juce::File appData = test::uniqueTempFolder("projectdocs");
};

TEST_F(ProjectDocDatabaseHolderTest, TheDocumentationFolderIsUsedFromItsCache)
{
    ProjectDocDatabaseHolder holder(nullptr, appData);
    const auto folder = appData.getChildFile("Documentation");

    EXPECT_EQ(holder.getDocumentationRootFolder(), folder);
    EXPECT_EQ(holder.getDocumentationCacheFolder(), folder);
    EXPECT_TRUE(holder.usesCachedDocumentation());
    EXPECT_FALSE(holder.documentationFolderExists());

    ASSERT_TRUE(folder.createDirectory());
    EXPECT_TRUE(holder.documentationFolderExists());
    EXPECT_TRUE(holder.usesCachedDocumentation()) << "even with a root folder";
}

TEST_F(ProjectDocDatabaseHolderTest, ViewersGetTheDefaultResolverAndTheCacheReaders)
{
    ProjectDocDatabaseHolder holder(nullptr, appData);
    MarkdownContentProcessor viewer(holder);
    holder.registerDocumentationProviders(viewer);

    ASSERT_EQ(viewer.getNumLinkResolvers(), 2);
    ASSERT_EQ(viewer.getNumImageProviders(), 1);
    EXPECT_EQ(viewer.getLinkResolver(1)->getId().toString(), "DefaultLinkResolver") << "by descending priority";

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
    holder.setDocumentationBaseUrl(a);
    EXPECT_EQ(holder.getNumUpdatesStarted(), 1);
    EXPECT_EQ(holder.getDocumentationBaseUrl(), a);

    auto* update = holder.getCurrentUpdate();
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(update->isImmediate());
    EXPECT_FALSE(update->isEditing());
    EXPECT_EQ(&update->getHolder(), &holder);

    holder.setDocumentationBaseUrl(b);
    EXPECT_EQ(holder.getNumUpdatesStarted(), 2);
}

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
    EXPECT_EQ(holder->getNumUpdatesStarted(), 1);
}

} // namespace
} // namespace runa
