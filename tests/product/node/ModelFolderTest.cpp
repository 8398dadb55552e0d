/*
 * Checks which folder ModelFolder::choose returns: the user's one if it holds violin.qob,
 * otherwise the machine-wide one, whether or not that exists. The two application-data folders are
 * static state that the tests replace, so TearDown restores the platform's own for whatever runs
 * next.
 */
#include "product/node/ModelFolder.h"

#include "tests/product/violin/ViolinTestHelpers.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace project
{

namespace
{
struct ModelFolderTest : public ::testing::Test
{
    void TearDown() override { ModelFolder::resetApplicationDataFolders(); }

    static juce::File modelFolderIn(const juce::File& applicationData)
    {
        return applicationData.getChildFile("Quarn Weald").getChildFile("QuarnOrvel");
    }

    quarnorvel::test::TemporaryFolder user, common;
};
} // namespace

TEST_F(ModelFolderTest, UserFolderOnlyWhenItHoldsTheViolinBank)
{
    ModelFolder::setApplicationDataFolders(user.folder, common.folder);
    EXPECT_EQ(ModelFolder::choose(), modelFolderIn(common.folder).getFullPathName().toStdString())
        << "the machine-wide folder is taken without testing";

    // create makes the missing parent folders too. The file stays empty, so the choice rests on
    // its name alone.
    modelFolderIn(user.folder).getChildFile("viola.qob").create();
    EXPECT_EQ(ModelFolder::choose(), modelFolderIn(common.folder).getFullPathName().toStdString())
        << "another bank does not count";

    modelFolderIn(user.folder).getChildFile("violin.qob").create();
    EXPECT_EQ(ModelFolder::choose(), modelFolderIn(user.folder).getFullPathName().toStdString());
}

TEST_F(ModelFolderTest, PlatformFoldersAreJucesApplicationDataLocations)
{
    ModelFolder::setApplicationDataFolders(user.folder, common.folder);
    ModelFolder::resetApplicationDataFolders();

    const auto userFolder = modelFolderIn(juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory));
    const auto commonFolder = modelFolderIn(juce::File::getSpecialLocation(juce::File::commonApplicationDataDirectory));
    // The real folders are read here, so the result depends on whether this machine has a violin
    // bank installed.
    const auto expected = userFolder.getChildFile("violin.qob").existsAsFile() ? userFolder : commonFolder;

    EXPECT_EQ(ModelFolder::choose(), expected.getFullPathName().toStdString());
}

} // namespace project
