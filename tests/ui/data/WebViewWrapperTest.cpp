/*
 * Runs a WebViewWrapper against a view that only records, and compares the log with the expected
 * calls. The fixture installs a factory that builds a RecordingWebView and shares one log with it.
 * The wrapper creates its view from the message loop, so a test has to run the loop before it uses
 * last. After that, changes to the data or the wrapper show up as log lines in the order they
 * reach the view.
 */
#include "ui/data/WebViewWrapper.h"

#include "tests/ui/data/EditorTestEvents.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** Records what the wrapper asks of its view, in order. */
struct RecordingWebView : public NativeWebView
{
    explicit RecordingWebView(const Options& o, juce::StringArray& l) : options(o), log(l) {}

    void bind(const juce::String& name, BoundFunction f) override
    {
        log.add("bind " + name);
        bound.push_back(std::move(f));
    }

    int addDocumentCreationScript(const juce::String& code) override
    {
        // Logs the handle that is about to be returned, so a later "remove 1" can be matched to
        // the script it takes away.
        log.add("add " + juce::String(nextHandle) + " " + code);
        return nextHandle++;
    }

    void removeDocumentCreationScript(int handle) override { log.add("remove " + juce::String(handle)); }
    void evaluateJavascript(const juce::String& code) override { log.add("run " + code); }
    void navigate(const juce::String& url) override { log.add("navigate " + url); }
    juce::Component& getNativeWindow() override { return window; }

    Options options;
    // Refers to the fixture's list, which therefore has to outlive the view.
    juce::StringArray& log;
    std::vector<BoundFunction> bound;
    juce::Component window;
    int nextHandle = 0;
};

struct RecordingBackend : public ::testing::Test
{
    void SetUp() override
    {
        NativeWebView::setFactory(
            [this](const NativeWebView::Options& o)
            {
                auto v = std::make_unique<RecordingWebView>(o, log);
                last = v.get();
                return v;
            });
    }

    // The factory captures the fixture, so it must not stay installed once the fixture is gone.
    void TearDown() override { NativeWebView::setFactory({}); }

    juce::StringArray log;
    // Not owned. It is usable only while the wrapper keeps the view it was given.
    RecordingWebView* last = nullptr;
};

TEST_F(RecordingBackend, ScriptsBindingsAndZoomInOrder)
{
    WebViewData::Ptr data = new WebViewData({});
    data->evaluate("init", "setup();");
    data->addCallback("onClick", [](const juce::var& a) { return a[0]; });
    // Has no function to call, so the log below shows a bind for onClick alone.
    data->addCallback("noFunction", {});
    data->addResource("/", "text/html", "<p/>");

    WebViewWrapper w(data);
    w.setSize(200, 100);
    EXPECT_EQ(last, nullptr) << "created on the message loop";
    editor_test::runMessageLoop(20);
    ASSERT_NE(last, nullptr);

    EXPECT_EQ(log, juce::StringArray({"add 0 document.addEventListener('DOMContentLoaded', function() {setup(); }, "
                                      "false);",
                                      "bind onClick", "run document.body.style.zoom = 1;",
                                      "add 1 document.addEventListener('DOMContentLoaded', function() { "
                                      "document.body.style.zoom = 1;}, false);"}));

    // the view serves the data's resources and calls its functions
    EXPECT_EQ(last->options.fetchResource("/")->mimeType, "");
    data->setRootDirectory(juce::File("/nonexistent"));
    // The four bytes are the stored "<p/>"; the folder does not exist and cannot supply them.
    EXPECT_EQ(last->options.fetchResource("/")->data.size(), 4u);
    EXPECT_EQ(last->bound[0]("[\"x\"]")->toString(), "x");
    EXPECT_FALSE(last->bound[0]("[true]").has_value());

    // the zoom script is replaced, calls reach the view
    log.clear();
    // The new zoom runs on the current page first. Then script 1 is removed before script 2 is
    // added, so a later page does not get two zoom scripts.
    w.updateZoom(2.0f);
    data->call("f", 5);
    EXPECT_EQ(log, juce::StringArray({"run document.body.style.zoom = 2;", "remove 1",
                                      "add 2 document.addEventListener('DOMContentLoaded', function() { "
                                      "document.body.style.zoom = 2;}, false);",
                                      "run f(5);"}));

    data->scaleFactorToZoom = false;
    log.clear();
    w.updateZoom(1.0f);
    // With scaleFactorToZoom off, the script passes on the component's size, 200 by 100, instead
    // of a zoom.
    EXPECT_EQ(log[0], "run window.resizeTo(200, 100);");

    log.clear();
    w.navigateTo("https://example.org/page?x=1");
    EXPECT_EQ(log, juce::StringArray({"navigate https://example.org/page"}));
    // The options are the view's own copy from its construction. An empty fetchResource thus means
    // that last is now a second view, made without access to the data's resources.
    EXPECT_FALSE(last->options.fetchResource);
}

TEST_F(RecordingBackend, AWrapperGoneBeforeItsSetUpCreatesNoView)
{
    WebViewData::Ptr data = new WebViewData({});
    {
        WebViewWrapper w(data);
    }
    editor_test::runMessageLoop(20);
    EXPECT_EQ(last, nullptr);

    // The data outlives the wrapper, so running code on it now must not reach for a view.
    data->evaluate("x", "x();");
    EXPECT_TRUE(log.isEmpty());
}

TEST(WebViewWrapper, WithoutABackendCallsHaveNoEffect)
{
    WebViewData::Ptr data = new WebViewData({});
    WebViewWrapper w(data);
    w.setSize(100, 100);
    editor_test::runMessageLoop(20);

    // No factory is installed here, yet the wrapper still holds a view object that accepts the
    // calls below.
    ASSERT_NE(w.getNativeWebView(), nullptr);
    data->call("f", "s");
    w.updateZoom(1.5f);
    w.runJavascript("x();");
    EXPECT_EQ(w.getNumChildComponents(), 1);
}

} // namespace
} // namespace runa
