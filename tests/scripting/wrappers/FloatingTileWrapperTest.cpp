#include "tests/scripting/wrappers/WidgetTestHelpers.h"

#include "scripting/wrappers/FloatingTileWrapper.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{
namespace
{

class FloatingTileWrapperTest : public test::WidgetWrapperTest
{
protected:
    void SetUp() override
    {
        if (!test::hasWindowDisplay())
            GTEST_SKIP() << test::noDisplayMessage();
    }

    FloatingTile* tile() { return dynamic_cast<FloatingTile*>(widget("FT")); }
};

TEST_F(FloatingTileWrapperTest, ShowsThePanelTheComponentDescribes)
{
    compileUi("const var FT = Content.addFloatingTile('FT', 0, 0);"
              "FT.setContentData({'Type': 'Keyboard', 'FontSize': 20});");
    open();
    runMessageLoop(50);

    ASSERT_NE(tile(), nullptr);
    EXPECT_EQ(tile()->getName(), "FT");
    EXPECT_FALSE(tile()->isOpaque());
    EXPECT_EQ(tile()->getCurrentContentType(), "Keyboard");
    ASSERT_NE(tile()->getCurrentPanel(), nullptr);
    EXPECT_FLOAT_EQ(tile()->getCurrentPanel()->getFontSize(), 20.0f);

    // a description change rebuilds the panel while one is shown
    auto* before = tile()->getCurrentPanel();
    run("FT.set('FontSize', 31)");
    ASSERT_NE(tile()->getCurrentPanel(), nullptr);
    EXPECT_NE(tile()->getCurrentPanel(), before);
    EXPECT_FLOAT_EQ(tile()->getCurrentPanel()->getFontSize(), 31.0f);
}

TEST_F(FloatingTileWrapperTest, ChangesBeforeAPanelIsShownAreLeftToTheNextRebuild)
{
    compileUi("const var FT = Content.addFloatingTile('FT', 0, 0);");
    open();
    runMessageLoop(50);

    ASSERT_NE(tile(), nullptr);
    ASSERT_TRUE(tile()->isEmpty());
    run("FT.set('FontSize', 31)");
    EXPECT_TRUE(tile()->isEmpty());
}

TEST_F(FloatingTileWrapperTest, TheValueRebuildsOnlyWithUpdateAfterInit)
{
    for (const bool update : {false, true})
    {
        SCOPED_TRACE(update);
        compileUi(juce::String("const var FT = Content.addFloatingTile('FT', 0, 0);"
                               "FT.setContentData({'Type': 'Keyboard'});FT.set('updateAfterInit', ") +
                  (update ? "true" : "false") + ");");
        open();
        runMessageLoop(50);
        ASSERT_NE(tile(), nullptr);

        auto* before = tile()->getCurrentPanel();
        ScriptCreatedComponentWrapper* wrapper = nullptr;

        for (int i = 0; i < contentComponent->getNumWrappers(); ++i)
            if (contentComponent->getWrapper(i)->getScriptComponent() == component("FT"))
                wrapper = contentComponent->getWrapper(i);

        ASSERT_NE(wrapper, nullptr);
        wrapper->refreshWidgetValue(1);
        EXPECT_EQ(tile()->getCurrentPanel() != before, update);
    }
}

} // namespace
} // namespace runa
