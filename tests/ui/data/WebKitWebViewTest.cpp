// The WebKitGTK web view in a window under Xvfb: pages served from a folder and from stored resources, bound
// functions, calls, kept calls, zoom, the end of the host program, and the plug-in editor showing a page.

#include "ui/data/webkit/WebKitWebView.h"

#include "frontend/LockHelpers.h"
#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "frontend/plugin/FrontendProcessorEditor.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "ui/data/WebViewWrapper.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace runa
{
namespace
{

// Path of the host program, fixed when the tests are built. canShowPages checks that it exists,
// both fixtures hand it to WebKitWebView::install, and ItsWindowFillsTheSocketItIsGiven runs it
// directly.
const char* const hostProgram = RUNA_WEBVIEW_HOST;

// What the page tests depend on: an X server that accepts a connection, tried by opening one and
// closing it again, and the host program on disk. When it returns false they skip instead of
// failing; the two message tests need neither and don't ask.
bool canShowPages()
{
    // A null name makes Xlib read DISPLAY, so an unset or unreachable display gives nullptr here.
    auto* d = ::XOpenDisplay(nullptr);

    if (d != nullptr)
        ::XCloseDisplay(d);

    return d != nullptr && juce::File(hostProgram).existsAsFile();
}

const char* skipReason()
{
    return "needs an X display (run under xvfb-run) and runa_webview_host (webkit2gtk-4.0 >= 2.40)";
}

/** A file of /proc (whose size reads 0, so the toolkit's readers see nothing). */
juce::String readProc(const juce::String& path)
{
    // A file that can't be opened, such as that of a process already gone, leaves the text empty.
    // isAlive relies on that.
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return juce::String(text.str());
}

/** The children of a process, read from /proc. */
std::set<int> childrenOf(int pid)
{
    std::set<int> found;
    // A view reports process id 0 until its program runs. That gives an empty set here; searching
    // for parent 0 would instead match processes the kernel started, such as init.
    auto* dir = pid > 0 ? ::opendir("/proc") : nullptr;

    if (dir == nullptr)
        return found;

    while (auto* e = ::readdir(dir))
    {
        const juce::String name(e->d_name);

        if (!name.containsOnly("0123456789"))
            continue;

        // The line reads "id (name) state parent ...", and the name may itself hold spaces and
        // brackets, so it is cut after the last ")". From "123 (a b) S 45 1" the rest is "S 45 1",
        // which makes fields[1] the parent, 45. A process that ended since the directory was read
        // gives no fields and is passed over.
        const auto stat = readProc("/proc/" + name + "/stat");
        const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false).trim(), " ", "");

        if (fields.size() > 1 && fields[1].getIntValue() == pid)
            found.insert(name.getIntValue());
    }

    ::closedir(dir);
    return found;
}

// True while /proc still has a stat line for the id and the state letter after the name isn't Z.
// The id alone is looked at, so one the kernel has given to a new process would read as alive.
bool isAlive(int pid)
{
    // a zombie has ended too
    const auto stat = readProc("/proc/" + juce::String(pid) + "/stat");
    return stat.isNotEmpty() && !stat.fromLastOccurrenceOf(")", false, false).trim().startsWith("Z");
}

// Counts this process's own threads by the name the kernel keeps, which it cuts to 15 characters;
// "Web View I/O" has 12 and fits. The comm file ends in a newline, hence the trim. The tests use
// the count to tell how many views still have their thread.
int countThreadsNamed(const juce::String& name)
{
    int n = 0;

    for (const auto& t : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        if (readProc(t.getChildFile("comm").getFullPathName()).trim() == name)
            ++n;

    return n;
}

/** A page's reports through its bound function "report". */
struct Reports
{
    // Repeated texts are kept, because waitFor's count tells a second load of a page from the
    // first.
    juce::StringArray texts;

    // Runs the message loop until the text has come in count times, and returns false on timeout.
    // It counts from the last time the reports were cleared, not from the call: after one
    // "loaded", waiting for the next needs a count of 2.
    bool waitFor(const juce::String& text, int count = 1, int timeoutMs = 20000)
    {
        return test::runMessageLoopUntil([&] { return countOf(text) >= count; }, timeoutMs);
    }

    int countOf(const juce::String& text) const
    {
        int n = 0;

        for (const auto& t : texts)
            n += t == text ? 1 : 0;

        return n;
    }
};

/** The test's top window; what it does when its size changes is the test's. */
struct TestWindow : public juce::Component
{
    // SetUp's setBounds already arrives here before a test has set onResize, and calling an empty
    // std::function would throw.
    void resized() override
    {
        if (onResize)
            onResize();
    }

    // May destroy the view that sits in this window. TearDown clears it before the window goes, so
    // that it doesn't run during the window's destruction.
    std::function<void()> onResize;
};

/** The first window two levels below the top window: the program window the embedding took in. */
::Window findEmbeddedWindow(::Display* d, ::Window top)
{
    ::Window found = 0, root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;

    // Zero means the query failed, for instance because the window is gone. The caller can't tell
    // that from "nothing embedded yet" and polls in both cases.
    if (::XQueryTree(d, top, &root, &parent, &children, &n) == 0)
        return 0;

    for (unsigned int i = 0; i < n && found == 0; ++i)
    {
        ::Window* inner = nullptr;
        // A child without children of its own is passed over, so the result stays 0 until the
        // program's window sits inside the embedding one. Xlib allocates each list it returns;
        // inner starts as null on each turn so that a list is freed once.
        unsigned int m = 0;

        if (::XQueryTree(d, children[i], &root, &parent, &inner, &m) != 0 && m > 0)
            found = inner[0];

        if (inner != nullptr)
            ::XFree(inner);
    }

    if (children != nullptr)
        ::XFree(children);

    return found;
}

// Fixture with one top window and at most one wrapper in it. A test builds data with makeData,
// puts it on screen with show, then runs the message loop until the page's own reports arrive. The
// native view comes some time after the wrapper, so tests poll view() or waitForProcess().
class WebKitWebViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp with window still null, and TearDown runs all the same,
        // which is why it checks the pointer.
        if (!canShowPages())
            GTEST_SKIP() << skipReason();

        // Has to come before a wrapper looks for its native view, as the installed program decides
        // which kind of view it gets.
        WebKitWebView::install(juce::File(hostProgram));
        window = std::make_unique<TestWindow>();
        window->setBounds(0, 0, 400, 300);
        // JUCE makes a temporary window override-redirect on X11, so a window manager, if there is
        // one, neither moves nor resizes it.
        window->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window->setVisible(true);
    }

    void TearDown() override
    {
        // The order matters: the view goes while its parent window still exists, then the resize
        // hook, then the window. The factory is taken out so that later tests don't inherit it,
        // and the short run of the loop delivers calls that are still queued while the fixture's
        // members exist.
        wrapper = nullptr;

        if (window != nullptr)
            window->onResize = nullptr;

        window = nullptr;
        NativeWebView::setFactory({});
        test::runMessageLoopFor(20);
    }

    // Data whose errors and "report" calls end up in the fixture. Both callbacks hold this, so the
    // data must not be called once the fixture is gone.
    WebViewData::Ptr makeData()
    {
        WebViewData::Ptr d = new WebViewData({});
        d->errorCallback = [this](const juce::String& e) { errors.add(e); };
        d->addCallback("report",
                       [this](const juce::var& args)
                       {
                           // A page's arguments arrive as one array, so report("a") comes in as
                           // ["a"]. The value returned below matters too: a void var would reject
                           // the page's promise, as the "fails" callback shows.
                           reports.texts.add(args[0].toString());
                           return juce::var(0);
                       });
        return d;
    }

    // Replaces the wrapper of an earlier call, if there was one. The wrapper need not have its
    // native view when this returns.
    void show(WebViewData::Ptr d)
    {
        wrapper = std::make_unique<WebViewWrapper>(d);
        wrapper->setBounds(window->getLocalBounds());
        window->addAndMakeVisible(*wrapper);
    }

    // Null without a wrapper, before the wrapper has made its view, and also when its native view
    // is of another kind, as happens when the host program is missing.
    WebKitWebView* view() const
    {
        return wrapper != nullptr ? dynamic_cast<WebKitWebView*>(wrapper->getNativeWebView()) : nullptr;
    }

    // Returns 0 on timeout. The loop's result is dropped and the view looked up again, because the
    // wait may have ended without one.
    int waitForProcess()
    {
        test::runMessageLoopUntil([this] { return view() != nullptr && view()->getProcessId() != 0; });
        return view() != nullptr ? view()->getProcessId() : 0;
    }

    // Declared before wrapper: members are destroyed in reverse order, so the wrapper goes before
    // its parent window here too.
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<WebViewWrapper> wrapper;
    Reports reports;
    juce::StringArray errors;
};

// The script is asked for as "/app.js?v=3" but stored as "/app.js", so the page works only if the
// query is left out of the lookup. The title's text is read back later by the kept code.
const char* const indexPage = R"(<!doctype html><html><body style="background: #2a7">
<h1 id="title">Served</h1>
<script src="/app.js?v=3"></script></body></html>)";

// Each request ends in a report with a text of its own, so the test can wait for them in whatever
// order the answers come. The missing file is answered with an empty body, giving "missing []",
// while the file: address makes fetch itself fail.
const char* const appScript = R"(
add(2, 3.5, "x", [1, {"k": true}]).then(r => report("sum " + JSON.stringify(r)), e => report("rejected"));
fails(1).then(r => report("fails resolved"), e => report("fails rejected"));
notBound(1).catch(e => report("not bound"));
fetch("/missing.js").then(r => r.text()).then(t => report("missing [" + t + "]"));
function setText(t) { report("text " + t); }
fetch("file:///etc/hostname").then(r => report("file read"), e => report("file refused"));
)";

// Posts straight to the message handler under a name for which the data has no callback, going
// round the functions the page was given. The returned promise has to reject. It is put ahead of
// appScript, which calls notBound.
const char* const notBoundScript = R"(
window.notBound = function() { return window.webkit.messageHandlers.runa.postMessage({name: "unknown", args: "[]"}); };
)";

// Serves the same page and script first from a folder and then from a value tree, and expects the
// same reports from both.
TEST_F(WebKitWebViewTest, PagesFromAFolderAndFromStoredResourcesCallBoundFunctions)
{
    const auto folder = test::uniqueTempFolder("runa-webkit-root");
    ASSERT_TRUE(folder.createDirectory());
    folder.getChildFile("index.html").replaceWithText(indexPage);
    folder.getChildFile("app.js").replaceWithText(juce::String(notBoundScript) + appScript);

    // Built by hand in the form restoreFromValueTree reads: the index path as a property of the
    // root, and one child per file with its path, MIME type and bytes.
    juce::ValueTree stored("WebViewResources");
    stored.setProperty("IndexFile", "/index.html", nullptr);

    for (auto [path, mime, text] :
         {std::tuple<const char*, const char*, juce::String>{"/index.html", "text/html", indexPage},
          {"/app.js", "text/javascript", juce::String(notBoundScript) + appScript}})
    {
        juce::ValueTree r("Resource");
        r.setProperty("path", path, nullptr);
        r.setProperty("mime-type", mime, nullptr);
        // The byte count leaves out the terminating zero, so the block holds just the text.
        r.setProperty("data", juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()), nullptr);
        stored.appendChild(r, nullptr);
    }

    for (const bool fromFolder : {true, false})
    {
        SCOPED_TRACE(fromFolder ? "root folder" : "stored resources");
        // Without this, a report left from the folder pass would satisfy the waits of the second
        // pass.
        reports = {};
        errors.clear();

        auto d = makeData();

        if (fromFolder)
        {
            d->setRootDirectory(folder);
            d->indexFile = "/index.html";
        }
        else
        {
            d->restoreFromValueTree(stored);
        }

        // Keeps the arguments as the callback saw them, to check that numbers, text and nested
        // values survive the trip from the page. The sum is 2 + 3.5 = 5.5.
        juce::var received;
        d->addCallback("add",
                       [&received](const juce::var& args)
                       {
                           received = args;
                           return juce::var(static_cast<double>(args[0]) + static_cast<double>(args[1]));
                       });
        // A void result stands for failure: the page's promise rejects.
        d->addCallback("fails", [](const juce::var&) { return juce::var(); });
        d->addCallback("unknownToThePage", [](const juce::var&) { return juce::var(1); });

        show(d);

        ASSERT_TRUE(reports.waitFor("sum 5.5")) << reports.texts.joinIntoString("|");
        // The true asks for JSON on a single line, which the expected text is written for.
        EXPECT_EQ(juce::JSON::toString(received, true), R"([2, 3.5, "x", [1, {"k": true}]])");
        EXPECT_TRUE(reports.waitFor("fails rejected"));
        EXPECT_TRUE(reports.waitFor("not bound")) << "a name the script never bound is refused";
        EXPECT_TRUE(reports.waitFor("missing []"));
        EXPECT_TRUE(reports.waitFor("file refused"));
        EXPECT_TRUE(errors.contains("WebView Resource for /missing.js not found")) << errors.joinIntoString("|");

        // the script's call and code reach the page; kept code runs again at the next load
        d->call("setText", "hi");
        EXPECT_TRUE(reports.waitFor("text hi"));
        // The code goes in under the name "kept" and reads the heading, so the report shows that
        // it ran in the served document: "kept Served".
        d->evaluate("kept", "report('kept ' + document.getElementById('title').textContent);");
        EXPECT_TRUE(reports.waitFor("kept Served"));

        // Closes the view while received still exists, since the "add" callback holds a reference
        // to it.
        wrapper = nullptr;
    }

    folder.deleteRecursively();
}

// The zoom is read back from the page's own style, so the checks see what reached the document and
// not what the wrapper remembers.
TEST_F(WebKitWebViewTest, KeptCallsAndZoomRunAgainOnEveryLoad)
{
    auto d = makeData();
    d->addResource("/", "text/html", "<html><body><p>page</p></body></html>");
    d->restoreFromValueTree(juce::ValueTree("WebViewResources")); // serve what is stored
    d->indexFile = "/";
    // Registered before the view exists, so the first load already runs it; each later load adds
    // another "loaded".
    d->evaluate("ready", "report('loaded');");
    show(d);

    ASSERT_TRUE(reports.waitFor("loaded"));

    wrapper->updateZoom(2.0f);
    wrapper->runJavascript("report('zoom ' + document.body.style.zoom);");
    EXPECT_TRUE(reports.waitFor("zoom 2"));

    // a reload the page makes itself: the kept call and the latest zoom come back
    wrapper->runJavascript("location.reload();");
    // The first "loaded" is still in the list, so a count of 2 is what marks the reload.
    ASSERT_TRUE(reports.waitFor("loaded", 2));
    wrapper->runJavascript("report('zoom after reload ' + document.body.style.zoom);");
    EXPECT_TRUE(reports.waitFor("zoom after reload 2"));

    // With this off, updateZoom(1.0f) must leave the page alone: the style still reads 2 from the
    // earlier call.
    d->scaleFactorToZoom = false;
    wrapper->updateZoom(1.0f);
    wrapper->runJavascript("report('zoom now ' + document.body.style.zoom);");
    EXPECT_TRUE(reports.waitFor("zoom now 2")) << "resizing leaves the zoom as it was";
}

TEST_F(WebKitWebViewTest, NavigationOpensOnlyTheWebAndBlankPages)
{
    auto d = makeData();
    show(d);
    ASSERT_NE(waitForProcess(), 0);

    // a view made by navigateTo has no root: nothing the data serves, nothing loaded from files
    wrapper->navigateTo("");
    // Waited for again before v is taken, because navigateTo makes a view of its own and a pointer
    // to the earlier one would be stale.
    ASSERT_NE(waitForProcess(), 0);
    auto* v = view();
    // This view lacks the data's callbacks, so "report" is bound by hand. At this level the
    // function receives the raw JSON text, for example ["doc about:blank"], and has to parse it.
    v->bind("report",
            [this](const juce::String& a)
            {
                reports.texts.add(juce::JSON::parse(a)[0].toString());
                return juce::var(0);
            });
    // Added before navigating, since it runs as a document is created and the blank page must
    // already have it.
    v->addDocumentCreationScript("report('doc ' + location.href);");
    v->navigate("");
    EXPECT_TRUE(reports.waitFor("doc about:blank"));
    v->navigate("file:///etc/hostname");
    // The delay gives a navigation time to take effect. Had the file been opened, the timer would
    // be gone with the blank document or would report another address, and the wait below would
    // fail.
    v->evaluateJavascript("setTimeout(() => report('still ' + location.href), 300);");
    EXPECT_TRUE(reports.waitFor("still about:blank"));
}

// Closes the view at four moments and checks that its thread, its program and the web processes
// all end. In two of them the view is destroyed from inside a callback that it is itself in the
// middle of making.
TEST_F(WebKitWebViewTest, DestroyingTheViewLeavesNothingRunning)
{
    enum class When
    {
        viewMade,
        programStarted,
        answeringARequest,
        insideABoundCall
    };

    for (const auto when : {When::viewMade, When::programStarted, When::answeringARequest, When::insideABoundCall})
    {
        SCOPED_TRACE(static_cast<int>(when));
        auto d = makeData();
        int pid = 0;
        std::set<int> children;

        // Reads the ids first, because the view that knows them goes with the wrapper. When the
        // view has only just been made the id may still be 0, which leaves children empty.
        const auto closeNow = [&]
        {
            pid = view()->getProcessId();
            children = childrenOf(pid);
            wrapper = nullptr;
        };

        // the page calls closeMe; asked for "/", the stored mode without that resource reports it missing
        if (when == When::insideABoundCall)
            d->addResource("/", "text/html", "<script>closeMe(1, 2);</script>");

        d->restoreFromValueTree(juce::ValueTree("WebViewResources"));
        // Here the wrapper is gone before the callback returns its value, so the view has to cope
        // with an answer that comes back after its own end.
        d->addCallback("closeMe",
                       [&](const juce::var&)
                       {
                           closeNow();
                           return juce::var(1);
                       });

        if (when == When::answeringARequest)
            d->errorCallback = [&](const juce::String&) { closeNow(); };

        show(d);
        ASSERT_TRUE(test::runMessageLoopUntil([this] { return view() != nullptr; }));

        if (when == When::programStarted)
            waitForProcess();

        // The first two moments are closed from here; in the other two the callback does it, and
        // the loop runs until the wrapper has gone.
        if (when == When::viewMade || when == When::programStarted)
            closeNow();
        else
            EXPECT_TRUE(test::runMessageLoopUntil([this] { return wrapper == nullptr; }, 20000));

        // Checked just for the later two moments: a page that asks for something or calls a
        // function has its web processes by then, while an early close may come before they start.
        if (when == When::answeringARequest || when == When::insideABoundCall)
        {
            EXPECT_GE(children.size(), 2u) << "the web processes were there";
        }

        // the view's thread ends the program and itself soon after
        EXPECT_TRUE(test::runMessageLoopUntil([] { return countThreadsNamed("Web View I/O") == 0; }, 5000));

        // An id of 0 means the view closed before its program ran. There is no waiting here: once
        // the view's thread has ended, the program must have ended as well.
        if (pid != 0)
        {
            EXPECT_FALSE(isAlive(pid));
        }

        // the web processes end with their connection to the program
        EXPECT_TRUE(test::runMessageLoopUntil(
            [&]
            {
                for (auto c : children)
                    if (isAlive(c))
                        return false;
                return true;
            },
            10000));
    }
}

// Resizes the windows from outside the toolkit and lets the resulting resize of the top window
// destroy the view.
TEST_F(WebKitWebViewTest, ClosingTheViewAsItsProgramWindowChangesSizeIsSafe)
{
    // the embedding answers a change of the program window's size with a queued call: the view closes between
    // the X server's news and that call
    auto d = makeData();
    d->addResource("/", "text/html", "<script>report('loaded');</script>");
    d->restoreFromValueTree(juce::ValueTree("WebViewResources"));
    show(d);
    ASSERT_TRUE(reports.waitFor("loaded"));

    // A connection of its own, so that the requests reach the X server apart from the toolkit's
    // and come back to it as news.
    auto* other = ::XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    // The toolkit hands out the X id as a pointer; it is turned into an integer of pointer size
    // before being narrowed to a window id.
    const auto top = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(window->getWindowHandle()));
    ::Window embedded = 0;
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return (embedded = findEmbeddedWindow(other, top)) != 0; }));

    // The program's window is resized first and the top window second, from 400 by 300 to 420 by
    // 320, so news of the first is under way when the second closes the view. XSync waits until
    // the server has handled both before the connection closes.
    window->onResize = [this] { wrapper = nullptr; };
    ::XResizeWindow(other, embedded, 300, 200);
    ::XResizeWindow(other, top, 420, 320);
    ::XSync(other, False);
    ::XCloseDisplay(other);

    EXPECT_TRUE(test::runMessageLoopUntil([this] { return wrapper == nullptr; }));
    // Gives the queued call time to run after the view has gone.
    test::runMessageLoopFor(200);
    EXPECT_TRUE(test::runMessageLoopUntil([] { return countThreadsNamed("Web View I/O") == 0; }, 5000));
}

// Kills one view's program at three moments while two views of another data object stay open. The
// killed view has to turn into an empty window that still takes calls, and the other two must go
// on answering.
TEST_F(WebKitWebViewTest, AKilledProgramEmptiesOnlyItsOwnView)
{
    enum class When
    {
        answeringARequest,
        insideABoundCall,
        afterTheLoad
    };

    for (const auto when : {When::answeringARequest, When::insideABoundCall, When::afterTheLoad})
    {
        SCOPED_TRACE(static_cast<int>(when));
        reports = {};

        // two views of one data object (two editors of one instance) and one of its own
        auto shared = makeData();
        shared->addResource("/", "text/html", "<script>report('shared loaded');</script>");
        shared->restoreFromValueTree(juce::ValueTree("WebViewResources"));

        auto own = makeData();
        // Kept apart from the fixture's wrapper, which this test leaves unused, so it is closed by
        // hand at the end of each pass.
        std::unique_ptr<WebViewWrapper> victim;
        int pid = 0;
        std::set<int> children;

        // once: a reaped id may belong to another process by now
        const auto kill = [&]
        {
            // Called from the victim's callbacks as well as from the test, so it looks the view up
            // anew. A later call returns early because pid is then set.
            auto* v = dynamic_cast<WebKitWebView*>(victim->getNativeWebView());

            if (pid != 0 || v == nullptr)
                return;

            pid = v->getProcessId();
            // Has to be read before the signal: when a parent dies its children get a new parent,
            // and searching by the old id would no longer find them.
            children = childrenOf(pid);
            ::kill(pid, SIGKILL);
        };

        if (when == When::insideABoundCall)
            own->addResource("/", "text/html", "<script>killMe(1);</script>");
        else if (when == When::afterTheLoad)
            own->addResource("/", "text/html", "<script>report('own loaded');</script>");

        // asked for "/", the stored mode without that resource reports it missing
        own->restoreFromValueTree(juce::ValueTree("WebViewResources"));
        own->addCallback("killMe",
                         [&](const juce::var&)
                         {
                             kill();
                             return juce::var(1);
                         });

        // Takes the place of the callback from makeData, so the program dies while the view is
        // answering its request for "/".
        if (when == When::answeringARequest)
            own->errorCallback = [&](const juce::String&) { kill(); };

        std::vector<std::unique_ptr<WebViewWrapper>> views;

        // Both views load the same page, which is why "shared loaded" is awaited twice below.
        for (auto data : {shared, shared})
        {
            views.push_back(std::make_unique<WebViewWrapper>(data));
            views.back()->setBounds(0, 0, 200, 150);
            window->addAndMakeVisible(*views.back());
        }

        victim = std::make_unique<WebViewWrapper>(own);
        victim->setBounds(200, 150, 200, 150);
        window->addAndMakeVisible(*victim);

        ASSERT_TRUE(reports.waitFor("shared loaded", 2));

        if (when == When::afterTheLoad)
        {
            ASSERT_TRUE(reports.waitFor("own loaded"));

            // a program that stops reading holds up nothing: what the view sends waits for it
            auto* v = dynamic_cast<WebKitWebView*>(victim->getNativeWebView());
            ::kill(v->getProcessId(), SIGSTOP);
            // 4 << 20 is 4,194,304 characters, so eight rounds come to over 32 MB, far more than a
            // pipe holds by default. With the program stopped nothing drains it: a send that
            // blocked would hang the test in this loop.
            const auto big = "var x = '" + juce::String::repeatedString("x", 4 << 20) + "';";

            for (int i = 0; i < 8; ++i)
            {
                victim->runJavascript(big);
                own->call("f", i);
            }

            test::runMessageLoopFor(100);
            // SIGKILL ends a stopped process too, so there is no need to continue it first.
            kill();
        }

        auto* v = dynamic_cast<WebKitWebView*>(victim->getNativeWebView());
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(test::runMessageLoopUntil([&] { return !v->isRunning(); }));
        // Two levels are checked: the native window has lost the program's window, while the
        // wrapper still holds the native window as its one child.
        EXPECT_EQ(v->getNativeWindow().getNumChildComponents(), 0) << "the view is the empty window";
        EXPECT_EQ(victim->getNumChildComponents(), 1);
        EXPECT_NE(pid, 0);
        EXPECT_GE(children.size(), 2u) << "the web processes were there";
        EXPECT_TRUE(test::runMessageLoopUntil([&] { return !isAlive(pid); }));
        EXPECT_TRUE(test::runMessageLoopUntil(
            [&]
            {
                for (auto c : children)
                    if (isAlive(c))
                        return false;
                return true;
            },
            10000));

        // what the view is asked to do now has no effect
        own->call("f", 1);
        // If this still ran, "dead" would be reported. That is checked after the other views have
        // answered, which leaves it time to turn up.
        victim->runJavascript("report('dead');");
        victim->updateZoom(1.5f);

        // the other views go on showing their pages
        EXPECT_TRUE(test::runMessageLoopUntil([] { return countThreadsNamed("Web View I/O") == 2; }, 5000));

        // Each view reports its own index, so one view can't answer for the other.
        for (size_t i = 0; i < views.size(); ++i)
        {
            auto* other = dynamic_cast<WebKitWebView*>(views[i]->getNativeWebView());
            ASSERT_NE(other, nullptr);
            EXPECT_TRUE(other->isRunning());
            EXPECT_EQ(other->getNativeWindow().getNumChildComponents(), 1);
            views[i]->runJavascript("report('alive " + juce::String(i) + "');");
            EXPECT_TRUE(reports.waitFor("alive " + juce::String(i)));
        }

        EXPECT_EQ(reports.countOf("dead"), 0);
        // The views close while pid, children and the kill function still exist, since the
        // callbacks refer to them.
        views.clear();
        victim = nullptr;
        EXPECT_TRUE(test::runMessageLoopUntil([] { return countThreadsNamed("Web View I/O") == 0; }, 5000));
    }
}

// Takes programs that can't serve a page and expects each call on the wrapper to pass without
// effect, leaving one empty child window.
TEST_F(WebKitWebViewTest, WithoutAWorkingProgramTheViewIsAnEmptyWindow)
{
    struct Case
    {
        const char* program;
        // Whether a WebKitWebView is expected. For a missing file the wrapper still gets a native
        // view, but of another kind, so view() is null while getNativeWebView() isn't.
        bool makesView;
    };

    // missing; starts and ends at once; writes what is no message
    const Case cases[] = {{"/nonexistent/runa_webview_host", false}, {"/bin/false", true}, {"/bin/echo", true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.program);
        // Replaces the program that SetUp installed; it must come before show.
        WebKitWebView::install(juce::File(c.program));
        auto d = makeData();
        d->addResource("/", "text/html", "<p/>");
        d->restoreFromValueTree(juce::ValueTree("WebViewResources"));
        show(d);
        test::runMessageLoopUntil([this] { return wrapper->getNativeWebView() != nullptr; });
        ASSERT_NE(wrapper->getNativeWebView(), nullptr);
        EXPECT_EQ(view() != nullptr, c.makesView);

        if (view() != nullptr)
        {
            EXPECT_TRUE(test::runMessageLoopUntil([this] { return !view()->isRunning(); }));
            EXPECT_EQ(view()->getNativeWindow().getNumChildComponents(), 0);
        }

        d->call("f", 1);
        d->evaluate("x", "x();");
        wrapper->updateZoom(1.5f);
        wrapper->runJavascript("y();");
        wrapper->navigateTo("https://example.org/");
        test::runMessageLoopFor(50);
        EXPECT_EQ(wrapper->getNumChildComponents(), 1);
        wrapper = nullptr;
    }
}

/** The program's window in a plain X window that says nothing of XEmbed: only the program can size it. */
TEST(WebKitWebViewProgram, ItsWindowFillsTheSocketItIsGiven)
{
    if (!canShowPages())
        GTEST_SKIP() << skipReason();

    auto* d = ::XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    // An ordinary window of 600 by 320 without a border. The XSync below makes sure that the
    // server knows it before its id goes to a program on another connection.
    const auto socket = ::XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 600, 320, 0, 0, 0);
    ::XMapWindow(d, socket);
    ::XSync(d, False);

    // The program's standard input. The test writes nothing to it and just keeps the write end
    // open until it wants the program to end.
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    // Made before the fork, so that the child has little left to do but rearrange its input and
    // run the program.
    const auto id = std::to_string(socket);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);

    // The child closes its copy of the write end, as otherwise it would hold its own input open
    // and not see it end. If the program can't be run, _exit leaves without the test program's
    // exit handlers, and the size check below fails at its deadline.
    if (pid == 0)
    {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[1]);
        ::execl(hostProgram, hostProgram, "--socket", id.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }

    ::close(input[0]);

    // The size of the first window inside the socket, or an empty rectangle while there is none,
    // which can't equal the size waited for.
    const auto clientSize = [d, socket]
    {
        ::Window root, parent, *children = nullptr;
        unsigned n = 0;
        juce::Rectangle<int> size;

        if (::XQueryTree(d, socket, &root, &parent, &children, &n) && n > 0)
        {
            XWindowAttributes a;

            if (::XGetWindowAttributes(d, children[0], &a))
                size = {a.width, a.height};
        }

        if (children != nullptr)
            ::XFree(children);

        return size;
    };

    // Polls with plain sleeps: no JUCE window takes part here, so there is no message loop to run.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    juce::Rectangle<int> size;

    while ((size = clientSize()) != juce::Rectangle<int>(600, 320) && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep(20);

    EXPECT_EQ(size, juce::Rectangle<int>(600, 320));

    // and keeps it
    juce::Thread::sleep(300);
    EXPECT_EQ(clientSize(), juce::Rectangle<int>(600, 320));

    ::close(input[1]);
    // With the write end closed the program reads the end of its input and is expected to leave;
    // waitpid blocks until it has and collects it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::XDestroyWindow(d, socket);
    ::XCloseDisplay(d);
}

// Covers both layers: readRequest, which judges a whole message, and the Reader, which cuts
// messages out of a stream of bytes.
TEST(WebKitWebViewMessages, TheProgramsMessagesAreChecked)
{
    using M = WebKitMessage;

    struct Case
    {
        M message;
        bool accepted;
    };

    // Refused are a path without its leading slash, text that isn't valid UTF-8 (a lone \xff, or
    // \xc3 followed by a quote), a missing field, an empty name, a name of 2000 characters, and a
    // kind of message that is no request from the program.
    const Case cases[] = {
        {{M::requestResource, 1, {"/app.js?v=3"}}, true},
        {{M::requestResource, 1, {"app.js"}}, false},
        {{M::requestResource, 1, {"/\xff"}}, false},
        {{M::requestResource, 1, {}}, false},
        {{M::callFunction, 2, {"add", "[1,2]"}}, true},
        {{M::callFunction, 2, {"", "[]"}}, false},
        {{M::callFunction, 2, {"add", "[\"\xc3\"]"}}, false},
        {{M::callFunction, 2, {std::string(2000, 'a'), "[]"}}, false},
        {{M::loadRoot, 0, {}}, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(WebKitWebView::readRequest(c.message).has_value(), c.accepted) << c.message.fields.size();

    // frames: split anywhere, too long, fields that do not fill the frame
    const auto frame = M{M::callFunction, 7, {"name", "[1]"}}.encode() + M{M::requestResource, 8, {"/"}}.encode();
    M::Reader reader(1024);

    for (char b : frame)
        reader.append(&b, 1);

    auto first = reader.next();
    auto second = reader.next();
    ASSERT_TRUE(first.has_value() && second.has_value());
    EXPECT_EQ(first->fields[1], "[1]");
    EXPECT_EQ(second->id, 8u);
    EXPECT_FALSE(reader.next().has_value());

    // The field alone has 10 bytes against a limit of 8. An empty next() can also mean that more
    // bytes are needed, so isBroken is what tells a refused stream from an unfinished one.
    M::Reader small(8);
    const auto big = M{M::evaluate, 0, {"0123456789"}}.encode();
    small.append(big.data(), big.size());
    EXPECT_FALSE(small.next().has_value());
    EXPECT_TRUE(small.isBroken());

    auto broken = M{M::evaluate, 0, {"abc"}}.encode();
    broken[9] = 10; // a field longer than its frame
    M::Reader r2(1024);
    r2.append(broken.data(), broken.size());
    EXPECT_FALSE(r2.next().has_value());
    EXPECT_TRUE(r2.isBroken());
}

// Tests CallbackItem::invoke without a view. No value means that the page's promise is to be
// rejected.
TEST(WebKitWebViewMessages, APageCallsArgumentsAndTheResultAreBounded)
{
    juce::var returned;
    // Echoes the arguments while returned is void, which serves the argument cases, and gives back
    // returned once the later steps have set it.
    WebViewData::CallbackItem item{"f",
                                   [&returned](const juce::var& args) { return returned.isVoid() ? args : returned; }};

    struct Case
    {
        juce::String arguments;
        bool called;
    };

    // Refused are an object in place of the array, cut-off JSON, and 200,000 nested arrays, a
    // depth that could exhaust the stack of a recursive parser. Sixty levels must still pass.
    const Case cases[] = {
        {"[1, \"x\", {\"k\": [true]}]", true},
        {"{\"not\": \"an array\"}", false},
        {"[1, 2", false},
        {juce::String::repeatedString("[", 200000) + juce::String::repeatedString("]", 200000), false},
        {juce::String::repeatedString("[", 60) + juce::String::repeatedString("]", 60), true}};

    for (const auto& c : cases)
        EXPECT_EQ(item.invoke(c.arguments).has_value(), c.called) << c.arguments.substring(0, 20);

    // a result that holds itself, or nests deeper than the page may read, rejects the promise
    juce::Array<juce::var> a;
    juce::var self(a);
    // The array now holds a reference to itself, so writing it out without a depth limit would not
    // end. Clearing it after the check breaks the cycle, which reference counting alone would not
    // free.
    self.getArray()->add(self);
    returned = self;
    EXPECT_FALSE(item.invoke("[]").has_value());
    self.getArray()->clear();

    juce::var deep(juce::Array<juce::var>{});

    // An empty array wrapped 100 times gives 101 levels. Each level is finite and valid; the depth
    // alone must cause the refusal.
    for (int i = 0; i < 100; ++i)
        deep = juce::var(juce::Array<juce::var>{deep});

    returned = deep;
    EXPECT_FALSE(item.invoke("[]").has_value());
}

/** The editor window's pixels as the X server shows them (child windows included). */
juce::Image grabScreen(juce::Rectangle<int> area)
{
    auto* d = ::XOpenDisplay(nullptr);
    // Cleared to black, which is also what the caller gets when there is no display or the capture
    // fails.
    juce::Image image(juce::Image::RGB, area.getWidth(), area.getHeight(), true);

    if (d == nullptr)
        return image;

    // Reads the root window, so windows of other processes inside the area are in the picture. X
    // refuses an area that reaches beyond the screen, so the caller keeps the editor within it.
    if (auto* x = ::XGetImage(d, DefaultRootWindow(d), area.getX(), area.getY(), static_cast<unsigned>(area.getWidth()),
                              static_cast<unsigned>(area.getHeight()), AllPlanes, ZPixmap))
    {
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int xp = 0; xp < area.getWidth(); ++xp)
            {
                // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x1d3557
                // becomes 0x1d, 0x35 and 0x57.
                const auto p = XGetPixel(x, xp, y);
                pixels.setPixelColour(xp, y,
                                      juce::Colour(static_cast<juce::uint8>((p >> 16) & 0xff),
                                                   static_cast<juce::uint8>((p >> 8) & 0xff),
                                                   static_cast<juce::uint8>(p & 0xff)));
            }

        XDestroyImage(x);
    }

    ::XCloseDisplay(d);
    return image;
}

// Fixture for the whole plug-in: an instance whose script builds an interface with one web view,
// served from a temporary folder. Page and script talk through mix, boom and done, and the script
// gathers the outcome in results, which the test reads.
class WebKitEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!canShowPages())
            GTEST_SKIP() << skipReason();

        // The page has to be written before makeInstance, whose script names its full path.
        folder = test::uniqueTempFolder("runa-webkit-editor");
        ASSERT_TRUE(folder.createDirectory());
        folder.getChildFile("index.html")
            .replaceWithText("<!doctype html><html><body style=\"margin: 0; background: #1d3557; color: #f1faee; "
                             "font: 28px sans-serif\"><h1 id=\"t\">A served page</h1><p id=\"r\">waiting</p>"
                             "<script>mix(2, 3).then(r => { document.getElementById('r').textContent = "
                             "'mix(2, 3) = ' + r; done(r); });"
                             "boom(1).then(r => done('resolved'), e => done('rejected'));</script></body></html>");

        processor = makeInstance();
        ASSERT_NE(processor, nullptr);

        // the test program's own build of the host program (after the first instance set up the plug-in's)
        WebKitWebView::install(juce::File(hostProgram));
    }

    /** A plug-in instance whose interface script shows the served page; nothing when it fails to compile. */
    std::unique_ptr<FrontendProcessor> makeInstance()
    {
        std::unique_ptr<FrontendProcessor> instance(
            dynamic_cast<FrontendProcessor*>(createFrontendProcessor(nullptr, nullptr)));

        if (instance == nullptr)
            return nullptr;

        instance->compileDeferredScripts();
        auto* ui = JavascriptMidiProcessor::findFrontInterfaceProcessor(instance.get());

        if (ui == nullptr)
            return nullptr;

        // Snippet 0 takes the interface script below; the others are emptied so that callbacks
        // from the instance's own script don't run beside it.
        for (int i = 1; i < JavascriptMidiProcessor::numCallbacks; ++i)
            ui->getSnippet(i)->replaceText({});

        // The view covers 20 to 620 across and 20 to 340 down in a 640 by 360 interface. mix
        // weights its arguments, so swapped ones would show: 2 and 3 give 23, not 32. boom calls a
        // method that doesn't exist, to make the script throw.
        ui->getSnippet(0)->replaceText(
            "Content.makeFrontInterface(640, 360);\n"
            "const var wv = Content.addWebView(\"Page\", 20, 20);\n"
            "wv.set(\"width\", 600); wv.set(\"height\", 320);\n"
            "wv.setIndexFile(FileSystem.fromAbsolutePath(\"" +
            folder.getChildFile("index.html").getFullPathName() +
            "\"));\n"
            "var results = [];\n"
            "wv.bindCallback(\"mix\", function(args) { return args[0] * 10 + args[1]; });\n"
            "wv.bindCallback(\"done\", function(args) { results.push(args[0]); return 0; });\n"
            "wv.bindCallback(\"boom\", function(args) { return args.noSuchMethod(); });\n");

        // 0 while compiling, 1 for success, 2 for failure. The message is stored before the state,
        // so whoever sees a state other than 0 may read it. A timeout leaves 0, which counts as a
        // failure below.
        std::atomic<int> state{0};
        juce::String error;
        ui->compileScript(
            [&](const JavascriptProcessor::SnippetResult& r)
            {
                error = r.r.getErrorMessage();
                state = r.r.wasOk() ? 1 : 2;
            });
        test::runMessageLoopUntil([&] { return state.load() != 0; });

        if (state.load() != 1)
        {
            ADD_FAILURE() << error;
            return nullptr;
        }

        return instance;
    }

    void TearDown() override
    {
        // The instance goes before the factory and the folder, as its pages are served from that
        // folder.
        processor = nullptr;
        NativeWebView::setFactory({});
        test::runMessageLoopFor(20);
        folder.deleteRecursively();
    }

    // Searches depth first and stops at the first wrapper on its way. Null can also mean that the
    // wrapper has no WebKit view yet, so callers poll.
    WebKitWebView* findView(juce::Component& c)
    {
        if (auto* w = dynamic_cast<WebViewWrapper*>(&c))
            return dynamic_cast<WebKitWebView*>(w->getNativeWebView());

        for (auto* child : c.getChildren())
            if (auto* v = findView(*child))
                return v;

        return nullptr;
    }

    juce::File folder;
    std::unique_ptr<FrontendProcessor> processor;
};

TEST_F(WebKitEditorTest, TheEditorShowsTheServedPage)
{
    auto editor = std::make_unique<FrontendProcessorEditor>(*processor);
    // At the screen's corner, so that the area captured later lies on the screen.
    editor->setTopLeftPosition(0, 0);
    editor->addToDesktop(0);
    editor->setVisible(true);

    WebKitWebView* v = nullptr;
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return (v = findView(*editor)) != nullptr; }, 20000));
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return childrenOf(v->getProcessId()).size() >= 2; }, 20000));

    // the script's functions answered the page: one resolved, the throwing one rejected
    auto* ui = JavascriptMidiProcessor::findFrontInterfaceProcessor(processor.get());
    // Holds the script lock while it evaluates, since the script's own callbacks change results.
    // It runs on each poll and once more for the failure message.
    const auto results = [this, ui]
    {
        const LockHelpers::SafeLock sl(processor.get(), LockHelpers::Type::ScriptLock);
        return juce::JSON::toString(ui->getScriptEngine()->evaluateExpression("results"), true);
    };
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return results() == "[23, \"rejected\"]"; }, 20000)) << results();

    // the page's background inside the web view's bounds, once the page is drawn
    juce::Image shot;
    // The point 300, 300 is relative to the editor and falls inside the web view. Until the page
    // is painted the colour differs, so this is polled; red and blue are compared with the page's
    // #1d3557.
    const auto pagePainted = [&]
    {
        shot = grabScreen(editor->getScreenBounds());
        const auto c = shot.getPixelAt(300, 300);
        return c.getRed() == 0x1d && c.getBlue() == 0x57;
    };
    EXPECT_TRUE(test::runMessageLoopUntil(pagePainted, 20000));
    // The background may be on screen before the text, so the picture that is stored is taken a
    // little later.
    test::runMessageLoopFor(200);
    shot = grabScreen(editor->getScreenBounds());
    // A FileOutputStream opens an existing file at its end, so the stream is moved back and the
    // file cut; otherwise the new picture would follow the old one.
    juce::FileOutputStream s(runa::test::pictureFile("webkit_editor.png"));

    if (s.openedOk() && s.setPosition(0) && s.truncate().wasOk())
        juce::PNGImageFormat().writeImageToStream(shot, s);
}

TEST_F(WebKitEditorTest, AKilledProgramEmptiesOnlyItsOwnEditorsView)
{
    auto second = makeInstance();
    ASSERT_NE(second, nullptr);

    struct Open
    {
        std::unique_ptr<FrontendProcessorEditor> editor;
        // Owned by the editor beside it and valid just as long as that editor is open.
        WebKitWebView* view = nullptr;
    };

    // two editors of one instance and one of another
    std::vector<Open> open;

    // Indices 0 and 1 are the two editors of the first instance, 2 is the second instance's.
    // Below, 0 and 2 lose their programs and 1 has to survive.
    for (auto* p : {processor.get(), processor.get(), second.get()})
    {
        open.push_back({std::make_unique<FrontendProcessorEditor>(*p), nullptr});
        open.back().editor->addToDesktop(0);
        open.back().editor->setVisible(true);
    }

    for (auto& o : open)
        ASSERT_TRUE(test::runMessageLoopUntil(
            [&] { return (o.view = findView(*o.editor)) != nullptr && o.view->getProcessId() != 0; }, 20000));

    // Taken before the kill, to show that the emptied view keeps its place on screen.
    const auto bounds = open[0].view->getNativeWindow().getScreenBounds();
    std::set<int> killed, webProcesses;

    // one program while its page loads, the other once its page has loaded
    for (auto i : {0, 2})
    {
        if (i == 2)
        {
            ASSERT_TRUE(
                test::runMessageLoopUntil([&] { return childrenOf(open[2].view->getProcessId()).size() >= 2; }, 20000));
        }

        const auto pid = open[static_cast<size_t>(i)].view->getProcessId();
        const auto children = childrenOf(pid);
        killed.insert(pid);
        webProcesses.insert(children.begin(), children.end());
        ::kill(pid, SIGKILL);
    }

    for (auto i : {0, 2})
    {
        auto* v = open[static_cast<size_t>(i)].view;
        EXPECT_TRUE(test::runMessageLoopUntil([&] { return !v->isRunning(); }));
        EXPECT_EQ(v->getNativeWindow().getNumChildComponents(), 0) << "the view is the empty window";
        EXPECT_TRUE(v->getNativeWindow().isShowing());
    }

    EXPECT_EQ(open[0].view->getNativeWindow().getScreenBounds(), bounds);

    const auto allEnded = [](const std::set<int>& pids)
    {
        for (auto p : pids)
            if (isAlive(p))
                return false;
        return true;
    };

    // The programs and their web processes are awaited separately: the latter end by themselves
    // after losing their program and get more time.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return allEnded(killed); }));
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return allEnded(webProcesses); }, 10000));

    // the other editor of the first instance goes on showing its page
    EXPECT_TRUE(open[1].view->isRunning());
    EXPECT_EQ(open[1].view->getNativeWindow().getNumChildComponents(), 1);
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return childrenOf(open[1].view->getProcessId()).size() >= 2; }, 20000));
    EXPECT_TRUE(test::runMessageLoopUntil([] { return countThreadsNamed("Web View I/O") == 1; }, 5000));

    // Read before the editors close, because the view that knows it goes with them. The editors
    // are closed before second, whose processor the last of them uses.
    const auto last = open[1].view->getProcessId();
    open.clear();
    second = nullptr;
    EXPECT_TRUE(test::runMessageLoopUntil([] { return countThreadsNamed("Web View I/O") == 0; }, 5000));
    EXPECT_FALSE(isAlive(last));
}

/** The processes other than this one whose environment holds the entry (what they started inherits it). */
std::set<int> processesWithEnvironment(const std::string& entry)
{
    // The entry must match in full, name and value. Processes whose environment can't be read give
    // no entries and are left out, as are zombies.
    std::set<int> found;
    const auto self = static_cast<int>(::getpid());

    for (const auto& d : juce::File("/proc").findChildFiles(juce::File::findDirectories, false))
    {
        const auto pid = d.getFileName().getIntValue();

        if (pid <= 0 || pid == self || !d.getFileName().containsOnly("0123456789") || !isAlive(pid))
            continue;

        std::ifstream in(("/proc/" + juce::String(pid) + "/environ").toStdString());

        // The entries in environ are separated by zero bytes, not by newlines.
        for (std::string e; std::getline(in, e, '\0');)
            if (e == entry)
                found.insert(pid);
    }

    return found;
}

TEST_F(WebKitEditorTest, OpeningAndClosingTheEditorFiftyTimesLeavesNothingBehind)
{
    // the programs and WebKit's processes they start carry a mark of this run
    const auto id = juce::Uuid().toString().toStdString();
    const auto mark = "RUNA_WEBKIT_TEST_RUN=" + id;
    ::setenv("RUNA_WEBKIT_TEST_RUN", id.c_str(), 1);
    std::set<int> programs;

    // Rounds 0, 10, 20, 30 and 40 wait for the web processes. The rest run the loop for i % 3 * 40
    // ms, so round 1 gets 40, round 2 gets 80 and round 3 none, which spreads the closing over
    // different stages of the start.
    for (int i = 0; i < 50; ++i)
    {
        auto editor = std::make_unique<FrontendProcessorEditor>(*processor);
        editor->addToDesktop(0);
        editor->setVisible(true);

        WebKitWebView* v = nullptr;
        ASSERT_TRUE(test::runMessageLoopUntil([&] { return (v = findView(*editor)) != nullptr; }, 20000));

        // every tenth editor closes once its page has loaded, the others at once or while loading
        if (i % 10 == 0)
            ASSERT_TRUE(test::runMessageLoopUntil([&] { return childrenOf(v->getProcessId()).size() >= 2; }));
        else
            test::runMessageLoopFor(i % 3 * 40);

        // Must be read before the editor takes the view with it. An id of 0 means that the program
        // had not started, so there is nothing to check later.
        if (v->getProcessId() != 0)
            programs.insert(v->getProcessId());

        editor = nullptr;
    }

    EXPECT_TRUE(test::runMessageLoopUntil([] { return countThreadsNamed("Web View I/O") == 0; }, 5000));

    for (auto pid : programs)
        EXPECT_FALSE(isAlive(pid));

    // Filled by each poll and declared outside it, so that the failure message can tell how many
    // processes were left at the last look.
    std::set<int> left;
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return (left = processesWithEnvironment(mark)).empty(); }, 10000))
        << left.size() << " processes left";
    ::unsetenv("RUNA_WEBKIT_TEST_RUN");
}

} // namespace
} // namespace runa
