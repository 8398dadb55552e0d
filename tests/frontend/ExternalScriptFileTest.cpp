/*
 * Exercises the script services of MainController and the ExternalScriptFile entries it hands out:
 * compile messages, embedded scripts, settings, file registry, watched files, web view store and
 * error parsing. Most tests build a fresh controller, drive it through its public calls and
 * compare the visible results. The save and extract tests share the EditedScripts fixture, whose
 * entries hold document text that differs from the text on disk, so reading the files back shows
 * whether a write took place. Small local subclasses override getGlobalSetting to feed settings
 * in.
 */
#include "frontend/ExternalScriptFile.h"
#include "frontend/GlobalScriptCompileBroadcaster.h"
#include "frontend/MainController.h"

#include "modules/midi/MidiProcessorChain.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ScriptBaseMidiProcessor.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "ui/data/WebViewData.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <thread>
#include <vector>

namespace runa
{
namespace
{

// Listeners that share one vector leave their ids in the order they were called, so a single
// comparison checks both who was called and in what sequence. The vector is held by reference and
// has to outlive the listener.
struct CountingCompileListener : public GlobalScriptCompileListener
{
    CountingCompileListener(std::vector<int>& l, int i) : log(l), id(i) {}
    void scriptCompiled(JavascriptProcessor*) override { log.push_back(id); }

    std::vector<int>& log;
    int id;
};

TEST(GlobalScriptCompileBroadcaster, PriorityListenersComeFirstAndEachListIsUnique)
{
    MainController mc;
    std::vector<int> log;
    CountingCompileListener plain(log, 1), priority(log, 2), both(log, 3);

    mc.addScriptListener(&plain);
    // Adding the same listener to the same list again must not produce a second call; id 1 shows
    // up once in the result below.
    mc.addScriptListener(&plain);
    mc.addScriptListener(&priority, true);
    mc.addScriptListener(&both, true);
    mc.addScriptListener(&both, false);

    // The priority list runs first in the order of adding, giving 2 and 3, then the plain list
    // gives 1 and 3. Id 3 appears twice because uniqueness holds per list, not across the two.
    mc.sendScriptCompileMessage(nullptr);
    EXPECT_EQ(log, (std::vector<int>{2, 3, 1, 3}));

    log.clear();
    // A message sent while recompiling is disabled is dropped, not queued: after enabling it
    // again, the next message logs just its own calls.
    mc.setRecompileEnabled(false);
    mc.sendScriptCompileMessage(nullptr);
    EXPECT_TRUE(log.empty());
    mc.setRecompileEnabled(true);

    // No priority flag is passed, yet the listener leaves both lists: 2, 3, 1, 3 shrinks to 2, 1.
    mc.removeScriptListener(&both);
    mc.sendScriptCompileMessage(nullptr);
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
}

TEST(GlobalScriptCompileBroadcaster, GoneListenerCostsOneEntryUntilTheNextMessage)
{
    MainController mc;
    std::vector<int> log;
    CountingCompileListener stays(log, 1);

    {
        // This listener is destroyed at the end of the block without being removed, while the
        // other, declared outside, lives on. The controller has to notice the deletion by itself.
        CountingCompileListener gone(log, 2);
        mc.addScriptListener(&gone, true);
        mc.addScriptListener(&stays, true);
    }

    // The dead entry still counts here. The message below skips it and drops it from the list,
    // which brings the count from 2 to 1.
    EXPECT_EQ(mc.getNumScriptListeners(true), 2);
    mc.sendScriptCompileMessage(nullptr);
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_EQ(mc.getNumScriptListeners(true), 1);
}

TEST(GlobalScriptCompileBroadcaster, EmbeddedScriptsByName)
{
    MainController mc;
    juce::ValueTree scripts("ExternalScripts");

    auto addScript = [&](const juce::String& name, const juce::String& content)
    {
        juce::ValueTree s("Script");
        s.setProperty("FileName", name, nullptr);
        s.setProperty("Content", content, nullptr);
        scripts.appendChild(s, nullptr);
    };

    // Once its backslash is read as a slash, this name equals that of the third script. The lookup
    // returns "tables" and not "second", so the first match in tree order wins.
    addScript("quarnorvel\\Tables.js", "tables");
    addScript("Desktop/Layout.js", "desktop layout");
    addScript("quarnorvel/Tables.js", "second");
    mc.setExternalScriptData(scripts);

    EXPECT_EQ(mc.getEmbeddedScriptContent("quarnorvel/Tables.js"), "tables") << "backslashes read as slashes";
    // The {DEVICE} wildcard resolves to the Desktop folder here, so this finds the script stored
    // as Desktop/Layout.js.
    EXPECT_EQ(mc.getEmbeddedScriptContent("{DEVICE}/Layout.js"), "desktop layout");
    EXPECT_EQ(mc.getEmbeddedScriptContent("Missing.js"), "");
}

TEST(GlobalScriptCompileBroadcaster, DefaultsOfTheScriptSettings)
{
    struct WithSettings : public MainController
    {
        juce::var getGlobalSetting(const juce::Identifier& id) const override
        {
            // A void var stands for a setting that was not made. The timeout member starts out
            // void too, so the first checks see the defaults: 5.0 seconds and no callstack.
            return id == juce::Identifier("CompileTimeout") ? timeout : juce::var();
        }

        juce::var timeout;
    };

    WithSettings mc;
    EXPECT_DOUBLE_EQ(mc.getCompileTimeout(), 5.0);
    EXPECT_FALSE(mc.isCallstackEnabled());

    // Low timeouts are raised to a floor of 2.0, so 1.0 comes back as 2.0, while 7.5 lies above
    // the floor and passes unchanged.
    mc.timeout = 1.0;
    EXPECT_DOUBLE_EQ(mc.getCompileTimeout(), 2.0);
    mc.timeout = 7.5;
    EXPECT_DOUBLE_EQ(mc.getCompileTimeout(), 7.5);
}

TEST(GlobalScriptCompileBroadcaster, FileRegistryMakesOneEntryPerFile)
{
    MainController mc;
    const auto f = juce::File::createTempFile("js");

    // With false the call just looks the file up and returns null for an unknown one; true creates
    // the entry. Asking again with true must return the same entry, so that its users share one
    // document.
    EXPECT_EQ(mc.getExternalScriptFile(f, false), nullptr);
    auto entry = mc.getExternalScriptFile(f, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(mc.getExternalScriptFile(f, true), entry);
    EXPECT_EQ(mc.getNumExternalScriptFiles(), 1);
    EXPECT_EQ(mc.getExternalScriptFile(0), entry);
    // An index past the end gives null, so callers that walk the registry by index need not fear a
    // range error.
    EXPECT_EQ(mc.getExternalScriptFile(1), nullptr);
    EXPECT_EQ(entry->getResourceType(), ExternalScriptFile::FileBased);
    EXPECT_EQ(entry->getLastModified(), 0) << "the file does not exist";

    mc.clearExternalScriptFiles();
    EXPECT_EQ(mc.getNumExternalScriptFiles(), 0);
}

/** Two entries with edited documents: one file-based, one embedded. */
struct EditedScripts : public ::testing::Test
{
    void SetUp() override
    {
        // createTempFile picks an unused name without creating anything, so the folder has to be
        // made before files can be written into it.
        folder = juce::File::createTempFile("scripts");
        folder.createDirectory();
        onDisk = folder.getChildFile("OnDisk.js");
        embedded = folder.getChildFile("Embedded.js");
        onDisk.replaceWithText("old disk");
        embedded.replaceWithText("old embedded");

        auto a = mc.getExternalScriptFile(onDisk, true);
        // The mixed line ending is deliberate: the save test expects "\r\n" to reach the disk as
        // "\n".
        a->getFileDocument().replaceAllContent("new disk\r\nline");
        auto b = mc.getExternalScriptFile(embedded, true);
        // Entries start as FileBased, so the embedded one has to be switched by hand. It keeps a
        // real file on disk, which makes an unwanted write visible.
        b->setResourceType(ExternalScriptFile::EmbeddedInSnippet);
        b->getFileDocument().replaceAllContent("new embedded");
    }

    void TearDown() override { folder.deleteRecursively(); }

    test::MasterChainController mc;
    juce::File folder, onDisk, embedded;
};

TEST_F(EditedScripts, CompilingInThePluginWritesNoScriptFile)
{
    mc.compileAllScripts();
    mc.saveExternalScriptFiles();

    EXPECT_EQ(onDisk.loadFileAsString(), "old disk");
    EXPECT_EQ(embedded.loadFileAsString(), "old embedded");
}

TEST_F(EditedScripts, AuthoringSaveWritesOnlyFileBasedEntries)
{
    // Writing is off until this call, as the test above shows with the same fixture. Even when it
    // is on, saving skips the entry marked EmbeddedInSnippet.
    mc.setScriptFileWritingEnabled(true);
    mc.saveExternalScriptFiles();

    EXPECT_EQ(onDisk.loadFileAsString(), "new disk\nline");
    EXPECT_EQ(embedded.loadFileAsString(), "old embedded");

    // Saving also brings the entry's bookkeeping in line with the disk: the document counts as
    // unchanged and the stored time equals the file's own, in milliseconds.
    auto a = mc.getExternalScriptFile(onDisk, false);
    EXPECT_TRUE(a->getFileDocument().hasChangedSinceSavePoint() == false);
    EXPECT_EQ(a->getLastModified(), onDisk.getLastModificationTime().toMilliseconds());
}

/** Answers every question with a fixed button and counts them. */
struct FixedAnswer : public DialogPresenter
{
    // The presenter is installed for as long as the object lives, and the destructor resets it to
    // null. Keep two of these in separate scopes, since the end of one would uninstall the other.
    explicit FixedAnswer(bool yes) : answer(yes) { DialogPresenter::setCurrent(this); }
    ~FixedAnswer() override { DialogPresenter::setCurrent(nullptr); }

    int runModal(IconAlertWindow&) override
    {
        ++numAsked;
        // The result is the button: 1 accepts the replacement and 0 declines it.
        return answer ? 1 : 0;
    }

    bool answer;
    int numAsked = 0;
};

TEST_F(EditedScripts, ExtractToDiskAsksBeforeReplacing)
{
    auto b = mc.getExternalScriptFile(embedded, false);
    auto a = mc.getExternalScriptFile(onDisk, false);

    EXPECT_FALSE(a->extractToDisk()) << "already a file";

    {
        // The target file exists, so exactly one question is asked. Declining leaves both the
        // file's text and the entry's type as they were.
        FixedAnswer no(false);
        EXPECT_FALSE(b->extractToDisk());
        EXPECT_EQ(no.numAsked, 1);
    }

    EXPECT_EQ(embedded.loadFileAsString(), "old embedded");
    EXPECT_EQ(b->getResourceType(), ExternalScriptFile::EmbeddedInSnippet);

    {
        FixedAnswer yes(true);
        EXPECT_TRUE(b->extractToDisk());
    }

    // The document's text replaced the file although setScriptFileWritingEnabled was not called,
    // so an extraction the user confirms does not depend on that switch. The entry is FileBased
    // from then on.
    EXPECT_EQ(embedded.loadFileAsString(), "new embedded");
    EXPECT_EQ(b->getResourceType(), ExternalScriptFile::FileBased);
}

/** A script module whose included files the broadcaster collects. */
class ScriptModule : public ScriptBaseMidiProcessor, public JavascriptProcessor
{
public:
    ScriptModule(MainController* mc, const juce::String& id) : ScriptBaseMidiProcessor(mc, id), JavascriptProcessor(mc)
    {
    }

    juce::Identifier getType() const override { return "ScriptModule"; }
    juce::String getDescription() const override { return "a script module"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    void processEvent(RunaEvent&) override {}
};

TEST(GlobalScriptCompileBroadcaster, WatchedFilesAndCallstackReachEveryScriptModule)
{
    struct WithCallstack : public test::MasterChainController
    {
        juce::var getGlobalSetting(const juce::Identifier& id) const override
        {
            return id == juce::Identifier("EnableCallstack") ? juce::var(true) : juce::var();
        }
    };

    WithCallstack mc;
    auto* first = new ScriptModule(&mc, "First");
    auto* second = new ScriptModule(&mc, "Second");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(first, nullptr);
    mc.getChain().getMidiProcessorChain()->getHandler()->add(second, nullptr);

    const auto shared = juce::File::createTempFile("shared.js");
    const auto own = juce::File::createTempFile("own.js");
    first->addWatchedFile(mc.getExternalScriptFile(shared, true));
    // Both modules watch this file, yet the collected list holds it once, at the place where it
    // was first met: shared, then own.
    second->addWatchedFile(mc.getExternalScriptFile(shared, true));
    second->addWatchedFile(mc.getExternalScriptFile(own, true));

    juce::Array<juce::File> files;
    juce::StringArray ids;
    mc.collectWatchedFiles(files, ids);

    EXPECT_EQ(files, (juce::Array<juce::File>{shared, own}));
    EXPECT_EQ(ids, (juce::StringArray{"First", "Second"}));

    mc.applyCallstackSetting();
    EXPECT_TRUE(first->isCallStackEnabled());
    EXPECT_TRUE(second->isCallStackEnabled());
}

TEST(GlobalScriptCompileBroadcaster, WebViewResourcesReplaceTheStore)
{
    MainController mc;
    const auto root = juce::File::createTempFile("webroot");
    // The root is set before any web view exists; the data objects that the restore below creates
    // must pick it up.
    mc.setWebViewRoot(root);

    auto makeResources = [](const juce::StringArray& ids)
    {
        juce::ValueTree v("WebViewResources");

        for (const auto& id : ids)
            v.appendChild(juce::ValueTree("WebViewResources")
                              .setProperty("ID", id, nullptr)
                              .setProperty("IndexFile", "/" + id + ".html", nullptr),
                          nullptr);

        return v;
    };

    auto* kept = mc.getOrCreateWebView("Old");
    EXPECT_EQ(mc.getOrCreateWebView("Old"), kept);

    // Restoring replaces the store instead of merging into it, so "Old" is no longer among the
    // ids.
    mc.restoreWebViewResources(makeResources({"First", "", "Second"}));
    EXPECT_EQ(mc.getAllWebViewIds(), (juce::Array<juce::Identifier>{"First", "Second"}));
    EXPECT_EQ(mc.getOrCreateWebView("Second")->getProjectRoot(), root);
    EXPECT_EQ(mc.getOrCreateWebView("First")->indexFile, "/First.html");

    // each data object's stored form with its id
    const auto exported = mc.exportWebViewResources();
    EXPECT_EQ(exported.getType().toString(), "WebViewResources");
    ASSERT_EQ(exported.getNumChildren(), 2);
    EXPECT_EQ(exported.getChild(1)["ID"].toString(), "Second");
    EXPECT_EQ(exported.getChild(1)["IndexFile"].toString(), "/Second.html");

    mc.clearWebViewResources();
    EXPECT_TRUE(mc.getAllWebViewIds().isEmpty());
}

TEST(ExternalScriptFile, RuntimeErrorsFromALog)
{
    struct Case
    {
        const char* line;
        const char* file;
        int lineNumber;
        int level;
        const char* message;
    };

    // The text before the parenthesis is the file name and the number inside it the line. The
    // level is 0 for an error, 1 for a warning and 2 when neither word is found. The first case
    // also has a space before the colon and one at the end, both of which are trimmed away.
    // Without parentheses the whole text becomes the file name and the line is 0.
    const Case cases[] = {{"shader.glsl(12): warning : unused value ", "shader.glsl", 12, 1, "unused value"},
                          {"shader.glsl(3): error: missing ;", "shader.glsl", 3, 0, "missing ;"},
                          {"no parentheses here", "no parentheses here", 0, 2, ""},
                          {"x.glsl(4)", "x.glsl", 4, 2, ""}};

    ExternalScriptFile f(juce::File::createTempFile("glsl"));

    for (const auto& c : cases)
    {
        // Each call replaces the previous errors, which is why the size stays at 1 through the
        // loop.
        f.setRuntimeErrors(c.line);
        ASSERT_EQ(f.getRuntimeErrors().size(), 1) << c.line;
        const auto& e = f.getRuntimeErrors().getReference(0);
        EXPECT_EQ(e.fileName, c.file);
        EXPECT_EQ(e.lineNumber, c.lineNumber);
        EXPECT_EQ(e.errorLevel, c.level) << c.line;
        EXPECT_EQ(e.errorMessage, c.message);
    }

    // A default error has line -1, unlike a parsed text without a line number, which has 0.
    const ExternalScriptFile::RuntimeError blank;
    EXPECT_EQ(blank.errorLevel, 2);
    EXPECT_EQ(blank.lineNumber, -1);
    EXPECT_EQ(ExternalScriptFile::RuntimeError("a(7): error: bad").toString(), "Line 7(-1): bad");
}

TEST(ExternalScriptFile, EmptyLogStillReachesTheListeners)
{
    struct Owner
    {
        int calls = 0;
        // Starts at -1, and the callback also stores -1 for a null list, so a final 0 proves that
        // a real list without entries was delivered.
        int lastSize = -1;
        JUCE_DECLARE_WEAK_REFERENCEABLE(Owner)
    } owner;

    ExternalScriptFile f(juce::File::createTempFile("glsl"));
    f.setRuntimeErrors("a(1): error: x\nb(2): warning: y");
    EXPECT_EQ(f.getRuntimeErrors().size(), 2);

    f.getRuntimeErrorBroadcaster().addListener(
        owner,
        [](Owner& o, ExternalScriptFile::RuntimeErrorList* list)
        {
            ++o.calls;
            o.lastSize = list != nullptr ? list->size() : -1;
        },
        false);

    f.setRuntimeErrors("");
    EXPECT_TRUE(f.getRuntimeErrors().isEmpty());
    // The call may arrive through the message loop, so the loop has to run before the count is
    // checked.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return owner.calls == 1; }));
    EXPECT_EQ(owner.lastSize, 0);
}

} // namespace
} // namespace runa
