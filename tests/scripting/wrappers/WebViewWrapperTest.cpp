/*
 * Compiles small interface scripts with one web view and checks which JavaScript reaches its page.
 * SetUp installs a factory whose views only append bound names and evaluated code to the fixture's
 * log, so no browser is needed. Each test compiles a script, triggers a scale change, a zoom or a
 * script call, and then looks for the exact text in that log. The log is cleared before each
 * trigger, so earlier entries can't satisfy a later check.
 */
#include "tests/scripting/wrappers/WidgetTestHelpers.h"

#include "scripting/components/ScriptWebView.h"
#include "scripting/wrappers/WebViewWrapper.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "ui/data/WebViewWrapper.h"
#include "ui/widgets/ZoomableViewport.h"

namespace runa
{
namespace
{

/** Logs the page code a view is asked to run. */
struct LoggingWebView : public NativeWebView
{
    explicit LoggingWebView(juce::StringArray& l) : log(l) {}

    void bind(const juce::String& name, BoundFunction) override { log.add("bind " + name); }
    int addDocumentCreationScript(const juce::String&) override { return 0; }
    void removeDocumentCreationScript(int) override {}
    void evaluateJavascript(const juce::String& code) override { log.add(code); }
    void navigate(const juce::String&) override {}
    juce::Component& getNativeWindow() override { return window; }

    // A reference to the fixture's list, so every view the factory makes writes to the same log.
    juce::StringArray& log;
    juce::Component window;
};

class WebViewWrapperTest : public test::WidgetWrapperTest
{
protected:
    void SetUp() override
    {
        if (!test::hasWindowDisplay())
            GTEST_SKIP() << test::noDisplayMessage();

        // Must be in place before a script is compiled, because views made earlier would not log.
        // The lambda captures the fixture, which is why TearDown has to clear it.
        NativeWebView::setFactory([this](const NativeWebView::Options&)
                                  { return std::make_unique<LoggingWebView>(log); });
    }

    void TearDown() override { NativeWebView::setFactory({}); }

    // Returns the first web view wrapper, or null if there is none. It searches anew on each call,
    // so a test gets the wrapper of the latest compile and not one kept from before.
    ScriptCreatedComponentWrappers::WebViewWrapper* wrapper()
    {
        for (int i = 0; i < contentComponent->getNumWrappers(); ++i)
            if (auto* w =
                    dynamic_cast<ScriptCreatedComponentWrappers::WebViewWrapper*>(contentComponent->getWrapper(i)))
                return w;

        return nullptr;
    }

    juce::StringArray log;
};

TEST_F(WebViewWrapperTest, ShowsThePageOfTheViewDataAndFollowsTheScale)
{
    compileUi("const var W = Content.addWebView('W', 10, 20); W.set('width', 300); W.set('height', 150);"
              "W.bindCallback('f', function(a) { return 1; });");
    open();
    runMessageLoop(50);

    auto* page = dynamic_cast<WebViewWrapper*>(widget("W"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(wrapper(), nullptr);
    EXPECT_EQ(page->getBounds(), juce::Rectangle<int>(10, 20, 300, 150));
    EXPECT_TRUE(log.contains("bind f"));
    EXPECT_EQ(wrapper()->getViewport(), nullptr);

    // the global scale and the viewport zoom both reach the page
    log.clear();
    wrapper()->scaleFactorChanged(2.0f);
    wrapper()->zoomChanged(1.5f);
    EXPECT_TRUE(log.contains("document.body.style.zoom = 2;")) << log.joinIntoString("|");
    EXPECT_TRUE(log.contains("document.body.style.zoom = 1.5;")) << log.joinIntoString("|");

    // calls of the script reach the shown page on the message thread
    log.clear();
    run("W.callFunction('setText', 'hi')");
    // The script's single-quoted argument arrives as a double-quoted JavaScript literal.
    EXPECT_TRUE(log.contains("setText(\"hi\");")) << log.joinIntoString("|");
}

TEST_F(WebViewWrapperTest, ListensToTheEnclosingViewportWhileItLives)
{
    compileUi("const var W = Content.addWebView('W', 0, 0);");
    open();

    auto viewport = std::make_unique<ZoomableViewport>();
    // The content has to sit in the viewport before the second compile, whose wrapper is the one
    // expected to find it.
    viewport->addAndMakeVisible(*contentComponent);

    // wrappers built inside the viewport find it
    compileUi("const var W = Content.addWebView('W', 0, 0);");
    waitFor([&]() { return wrapper() != nullptr && wrapper()->getViewport() != nullptr; });
    ASSERT_NE(wrapper(), nullptr);
    EXPECT_EQ(wrapper()->getViewport(), viewport.get());

    log.clear();
    viewport->setZoomFactor(2.0f, {});
    EXPECT_TRUE(log.contains("document.body.style.zoom = 2;")) << log.joinIntoString("|");

    // The viewport dies while the wrapper still exists, and the content goes last, so the
    // wrapper's destruction runs with its viewport already gone.
    viewport->removeChildComponent(contentComponent.get());
    viewport.reset();
    contentComponent.reset();
}

} // namespace
} // namespace runa
