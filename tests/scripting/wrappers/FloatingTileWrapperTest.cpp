#include "tests/scripting/wrappers/WidgetTestHelpers.h"

#include "scripting/wrappers/FloatingTileWrapper.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/SampleMapBrowser.h"

#include "tests/RenderedImage.h"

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

TEST_F(FloatingTileWrapperTest, ASampleMapBrowserSetsTheTilesValueAndRunsItsCallback)
{
    compileUi("const var FT = Content.addFloatingTile('FT', 0, 0);"
              "FT.set('width', 400); FT.set('height', 200);"
              "FT.setContentData({'Type': 'SampleMapBrowser', 'SampleList': ["
              "{'Columns': ['Strings', 'Violins'], 'ID': 'vln'}, {'Columns': ['Strings', 'Cellos'], 'ID': 'vc'},"
              "{'Columns': ['Winds', 'Flute'], 'ID': 'fl'}]});"
              "var got = [];"
              "inline function onFT(c, v) { got.push(isDefined(v) ? v : 'void'); }"
              "FT.setControlCallback(onFT);");
    open();
    runMessageLoop(50);

    ASSERT_NE(tile(), nullptr);
    auto* browser = dynamic_cast<SampleMapBrowser*>(tile()->getCurrentPanel());
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(browser->getNumColumns(), 2);

    // a folder passes a void value, a sample map its id
    browser->getColumn(0)->getListBox().selectRow(0);
    browser->getColumn(0)->getModel().itemClicked(0);
    waitFor([&] { return evalVar("got.length") == juce::var(1); });
    EXPECT_FALSE(static_cast<bool>(evalVar("isDefined(FT.getValue())")));

    browser->getColumn(1)->getListBox().selectRow(1);
    browser->getColumn(1)->getModel().itemClicked(1);
    waitFor([&] { return evalVar("got.length") == juce::var(2); });
    EXPECT_EQ(evalVar("got.join(',')").toString(), "void,vc");
    EXPECT_EQ(evalVar("FT.getValue()").toString(), "vc");

    const auto image = test::renderOnBlack(*tile(), "sample_map_browser.png");
    EXPECT_EQ(image.getWidth(), 400);
}

} // namespace
} // namespace runa
