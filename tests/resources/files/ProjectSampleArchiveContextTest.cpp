/*
 * Builds a context on a bare controller and checks what it answers when there are no expansions,
 * no sample maps and no settings. It then sets the installed flag through the context and reads it
 * back from the project handler, so both must reach the same handler. The last part puts a
 * scripted presenter in place and checks that file choosers and messages arrive there with their
 * arguments intact.
 */
#include "resources/files/ProjectSampleArchiveContext.h"

#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using Icon = SampleArchiveContext::MessageIcon;

// The archive dialogs' context answers from the running project and asks the
// user through the dialog presenter.
TEST(ProjectSampleArchiveContext, AnswersFromTheProjectAndAsksThroughThePresenter)
{
    MainController mc;
    ProjectSampleArchiveContext context(&mc);
    auto& handler = mc.getSampleManager().getProjectHandler();

    // Index -1 stands for the project itself, while 0 would be the first expansion.
    EXPECT_EQ(context.getSampleFolder(-1), handler.getSubDirectory(FileHandlerBase::Samples));
    EXPECT_EQ(context.getSampleFolder(0), juce::File()) << "no expansion";
    EXPECT_EQ(context.getNumExpansions(), 0);
    EXPECT_EQ(context.getCurrentExpansionIndex(), -1);
    EXPECT_EQ(context.getExpansionName(0), "");
    EXPECT_TRUE(context.loadSampleMaps(-1).isEmpty()) << "the project has no sample maps";
    EXPECT_FALSE(context.isFullDynamicsSupported()) << "a controller without settings";
    EXPECT_EQ(context.getAppDataDirectory(), FrontendHandler::getAppDataDirectory());

    // False goes first and true second, so neither check can pass merely on the handler's starting
    // state.
    context.setSamplesInstalled(false);
    EXPECT_FALSE(handler.areAllSamplesFound());
    context.setSamplesInstalled(true);
    EXPECT_TRUE(handler.areAllSamplesFound());

    test::ScriptedDialogPresenter presenter;
    const auto start = juce::File::getSpecialLocation(juce::File::tempDirectory);
    // Answers are used up in order: the file chooser gets a.rr1, the folder chooser gets the start
    // folder.
    presenter.chosenFiles = {start.getChildFile("a.rr1"), start};

    EXPECT_EQ(context.chooseFile("Choose the Sample Archive", start, "*.rr1"), start.getChildFile("a.rr1"));
    EXPECT_EQ(context.chooseFolder("Choose the Sample location folder", start), start);
    // Stops here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(presenter.choosers.size(), 2u);
    EXPECT_EQ(presenter.choosers[0].kind, DialogPresenter::ChooserKind::LoadFile);
    EXPECT_EQ(presenter.choosers[0].wildcard, "*.rr1");
    EXPECT_EQ(presenter.choosers[0].start, start);
    EXPECT_EQ(presenter.choosers[1].kind, DialogPresenter::ChooserKind::Folder);

    context.showMessage("Samples imported", "All samples were imported.", Icon::Warning);
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, "Samples imported");
    EXPECT_EQ(presenter.windows[0].iconType, 1);
}

} // namespace
} // namespace runa
