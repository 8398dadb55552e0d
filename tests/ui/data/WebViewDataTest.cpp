/*
 * Exercises a WebViewData object's answers to resource requests, its recorded script calls and
 * callbacks, and its conversion to and from a ValueTree. The fixture tests build a throwaway
 * project folder and compare the answers with what lies on disk, in the stored list or in the
 * errors that errorCallback collects. The plain tests mostly use an object built from {} and read
 * its lists directly. Order matters within a test: a fetch can fill the cache that later lines
 * rely on, and disabling the cache empties it, so the steps cannot be moved freely.
 */
#include "ui/data/WebViewData.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

std::string textOf(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

/** A project folder with a web folder inside and a secret next to it. */
struct WebFolder : public ::testing::Test
{
    void SetUp() override
    {
        // TemporaryFile only picks an unused name, so a folder can be created under it.
        project = tmp.getFile();
        project.createDirectory();
        web = project.getChildFile("web");
        // File::create also makes the missing parent folder web, which the writes below need.
        web.getChildFile("app.js").create();
        web.getChildFile("app.js").replaceWithText("let a = 1;");
        web.getChildFile("index.html").replaceWithText("<html/>");
        project.getChildFile("secret.txt").replaceWithText("key");
        data = new WebViewData(project);
        data->errorCallback = [this](const juce::String& e) { errors.add(e); };
    }

    // The destructor of TemporaryFile removes a file or an empty folder at most, so the filled
    // tree has to be deleted here.
    void TearDown() override { project.deleteRecursively(); }

    juce::TemporaryFile tmp;
    juce::File project, web;
    WebViewData::Ptr data;
    juce::StringArray errors;
};

TEST_F(WebFolder, RequestsAreAnsweredFromTheFolderAndCached)
{
    data->setRootDirectory(web);

    // The query is cut off before the lookup. The entry is stored as "/app.js", so the later
    // request without "?v=3" finds the same one.
    auto r = data->fetchResource("/app.js?v=3");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->first, "text/javascript");
    EXPECT_EQ(textOf(r->second), "let a = 1;");
    ASSERT_EQ(data->getResources().size(), 1);
    EXPECT_EQ(data->getResources()[0]->path, "/app.js");

    // the cache answers although the file changed
    web.getChildFile("app.js").replaceWithText("changed");
    EXPECT_EQ(textOf(data->fetchResource("/app.js")->second), "let a = 1;");

    // the default index file is "/" itself, which no file answers
    EXPECT_TRUE(data->fetchResource("/")->second.empty());
    // A request for "/" is now looked up as "/index.html", which does exist in the folder.
    data->indexFile = "/index.html";
    EXPECT_EQ(textOf(data->fetchResource("/")->second), "<html/>");

    // Switching the cache off drops the stored entry as well. The next fetch therefore reads the
    // new text from disk and leaves the list empty.
    data->setEnableCache(false);
    EXPECT_EQ(data->getResources().size(), 0);
    EXPECT_EQ(textOf(data->fetchResource("/app.js")->second), "changed");
    EXPECT_EQ(data->getResources().size(), 0);

    // a path not from the root names no file: its first character is not a slash to drop
    for (const auto* path : {"xapp.js", " app.js", "\tapp.js", "app.js"})
    {
        errors.clear();
        const auto r = data->fetchResource(path);
        // An unanswerable path still returns a value, with no bytes in it; a missing value is a
        // different result, which an empty index file gives.
        ASSERT_TRUE(r.has_value()) << path;
        EXPECT_TRUE(r->second.empty()) << path;
        EXPECT_EQ(errors.size(), 1) << path;
    }
}

TEST_F(WebFolder, TheFirstStoredResourceOfAPathAnswersIt)
{
    data->addResource("/a.js", "text/javascript", "one");
    data->addResource("/b.js", "text/javascript", "other");
    // The duplicate is reported but still appended, so the list holds three entries. A lookup
    // stops at the first "/a.js" and gives "one".
    data->addResource("/a.js", "text/plain", "two");

    EXPECT_EQ(errors, juce::StringArray({"Duplicate WebView resource: /a.js"}));
    EXPECT_EQ(data->getResources().size(), 3);
    EXPECT_EQ(textOf(data->fetchResource("/a.js?v=1")->second), "one");
    EXPECT_EQ(textOf(data->fetchResource("/b.js")->second), "other");

    // No folder is set, so once the stored entries are gone nothing is left to answer the path.
    data->setEnableCache(false);
    EXPECT_TRUE(data->fetchResource("/a.js")->second.empty());
}

TEST_F(WebFolder, PathsOutsideTheRootAreRefused)
{
    data->setRootDirectory(web);
    // The link itself lies inside web and its name has no "..", so only following it to its target
    // shows that it leaves the root.
    project.getChildFile("secret.txt").createSymbolicLink(web.getChildFile("link.txt"), true);

    // The paths leave the root in different ways: directly, through a subfolder that does not
    // exist, as an absolute path once the first slash is dropped, with a backslash as separator,
    // and through the link.
    for (const auto* path : {"/../secret.txt", "/sub/../../secret.txt", "//etc/passwd", "/..\\secret.txt", "/link.txt"})
    {
        errors.clear();
        const auto r = data->fetchResource(path);
        ASSERT_TRUE(r.has_value()) << path;
        EXPECT_TRUE(r->second.empty()) << path;
        EXPECT_EQ(errors.size(), 1) << path;
        EXPECT_TRUE(errors[0].contains("outside the root directory")) << path;
    }

    // Caching is still on here, so this shows that a refused request stores no entry, not even an
    // empty one.
    EXPECT_EQ(data->getResources().size(), 0);
}

TEST_F(WebFolder, ModesDecideWhatIsRead)
{
    // no source: empty answers, no error
    EXPECT_EQ(data->getServerMode(), WebViewData::ServerMode::None);
    EXPECT_TRUE(data->fetchResource("/")->second.empty());

    // stored resources: the folder's files are not read
    juce::ValueTree v("WebViewResources");
    // The property is relative to the project folder given to the constructor, so "web" resolves
    // to project/web.
    v.setProperty("RelativePath", "web", nullptr);
    data->restoreFromValueTree(v);
    EXPECT_EQ(data->getServerMode(), WebViewData::ServerMode::EmbeddedResources);
    EXPECT_EQ(data->getRootDirectory(), web);

    errors.clear();
    EXPECT_TRUE(data->fetchResource("/x")->second.empty());
    EXPECT_EQ(errors, juce::StringArray({"WebView Resource for /x not found"}));
    // app.js does exist in web, but in this mode only the stored list is searched and that list is
    // empty.
    EXPECT_TRUE(data->fetchResource("/app.js")->second.empty());

    data->setRootDirectory(project);
    EXPECT_EQ(data->getRootDirectory(), web) << "a restored object keeps its folder";

    // an empty index file fails without an answer
    WebViewData::Ptr other = new WebViewData(project);
    other->setRootDirectory(web);
    other->indexFile = {};
    EXPECT_FALSE(other->fetchResource("/").has_value());
}

TEST(WebViewData, MimeTypes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"index.html", "text/html"}, {"app.JS", "text/javascript"}, {"logo.png", "image/png"},
        {"photo.jpg", "image/jpg"},  {"icon.svg", "text/svg"},      {"README", "text/"},
    };

    // The test creates none of these files, so the type has to come from the name alone. The
    // "app.JS" entry shows that the case of the extension is ignored.
    for (const auto& [name, mime] : cases)
        EXPECT_EQ(WebViewData::getMimeType(juce::File("/tmp").getChildFile(name)), mime) << name;
}

TEST(WebViewData, CallArgumentsArePageValues)
{
    // A new DynamicObject has no owner until a juce::var holds it. The entry in cases keeps it
    // alive for the line further down that wraps the same pointer again.
    auto obj = new juce::DynamicObject();
    obj->setProperty("a", 1);
    juce::Array<juce::var> arr{1, "x"};

    // Text that already stands in quotes passes unchanged. Other text is quoted, with its inner
    // quotes, backslashes and line breaks escaped, while objects and arrays become JSON.
    const std::pair<juce::var, juce::String> cases[] = {
        {"s", "\"s\""},
        {5, "5"},
        {"\"quoted\"", "\"quoted\""},
        {"say \"hi\"\\\nnow", "\"say \\\"hi\\\"\\\\\\nnow\""},
        {juce::var(obj), juce::JSON::toString(juce::var(obj), false, 15)},
        {arr, juce::JSON::toString(arr, false, 15)},
    };

    for (const auto& [arg, text] : cases)
        EXPECT_EQ(WebViewData::getArgumentText(arg), text) << arg.toString();

    EXPECT_TRUE(WebViewData::getArgumentText(juce::var(obj)).contains("\n"));

    WebViewData d({});
    // No view is attached, yet the call is kept as a finished statement: the name, the converted
    // argument in brackets and a semicolon.
    d.call("f", "s");
    ASSERT_EQ(d.getPersistentCalls().size(), 1u);
    EXPECT_EQ(d.getPersistentCalls()[0].second, "f(\"s\");");
}

TEST(WebViewData, OnlyPlainNamesAreCalled)
{
    // A name is one or more identifiers joined by single dots. Empty parts, a leading digit,
    // spaces and brackets are refused, and so is a letter outside ASCII. "f(1);g" would otherwise
    // become code of its own in the statement built from it.
    const std::pair<const char*, bool> cases[] = {
        {"setText", true}, {"app.ui.set_1", true}, {"$x", true},      {"", false},    {"a..b", false},
        {".a", false},     {"1f", false},          {"f(1);g", false}, {"a b", false}, {"f\u00e9", false},
    };

    for (const auto& [name, called] : cases)
    {
        // A fresh object for each name keeps the counts below at 0 or 1.
        WebViewData d({});
        juce::StringArray errors;
        d.errorCallback = [&](const juce::String& e) { errors.add(e); };
        d.call(name, 1);
        EXPECT_EQ(d.getPersistentCalls().size(), called ? 1u : 0u) << name;
        EXPECT_EQ(errors.size(), called ? 0 : 1) << name;
    }
}

TEST(WebViewData, PersistentCallsIgnoreCase)
{
    WebViewData d({});
    d.evaluate("A", "first();");
    d.evaluate("b", "other();");
    // "a" matches the stored "A", so the code is replaced in place. The entry keeps its first
    // position and spelling, and the list stays at two.
    d.evaluate("a", "second();");

    const auto& calls = d.getPersistentCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "A");
    EXPECT_EQ(calls[0].second, "second();");

    // From here on new code is not recorded, but the two calls recorded before stay in the list.
    d.setUsePersistentCalls(false);
    d.evaluate("c", "third();");
    EXPECT_EQ(d.getPersistentCalls().size(), 2u);
}

TEST(WebViewData, CallbackResultsConvert)
{
    WebViewData d({});
    juce::var received;
    d.addCallback("f",
                  [&](const juce::var& args)
                  {
                      received = args;
                      return juce::var("ok");
                  });
    // Registering "f" again replaces the first function instead of adding a second entry. The "7"
    // at the end of the test, rather than "ok", shows which one runs.
    d.addCallback("f",
                  [&](const juce::var& args)
                  {
                      received = args;
                      return args.size() > 0 ? args[0] : juce::var();
                  });
    ASSERT_EQ(d.getCallbacks().size(), 1);

    const auto& item = *d.getCallbacks()[0];

    // The arguments arrive as the text of a JSON array and the callback hands back the first
    // element. Text, numbers, objects and arrays yield a result; a bool, or the void that "[]"
    // leads to, yields none.
    const std::pair<juce::String, bool> cases[] = {
        {"[\"text\"]", true}, {"[2.5]", true},   {"[7]", true}, {"[{\"k\": 2}]", true},
        {"[[1, 2]]", true},   {"[true]", false}, {"[]", false},
    };

    for (const auto& [args, resolves] : cases)
    {
        EXPECT_EQ(item.invoke(args).has_value(), resolves) << args;
        EXPECT_TRUE(received.isArray());
    }

    EXPECT_EQ(item.invoke("[7]")->toString(), "7");
}

TEST(WebViewData, ResetOnlyWithoutCache)
{
    WebViewData d({});
    d.setRootDirectory(juce::File("/tmp"));
    d.addResource("/a", "text/plain", "a");
    // An entry without a function still counts in the list of callbacks.
    d.addCallback("f", {});
    d.evaluate("x", "x();");

    // While the cache is on, reset leaves everything in place, even with true as its argument.
    d.reset(true);
    EXPECT_EQ(d.getResources().size(), 1);
    EXPECT_EQ(d.getCallbacks().size(), 1);

    d.setEnableCache(false);
    // With false the callbacks and recorded calls go, but the root folder stays, so the mode is
    // unchanged. Only the call with true below also forgets the folder and empties indexFile.
    d.reset(false);
    EXPECT_EQ(d.getCallbacks().size(), 0);
    EXPECT_TRUE(d.getPersistentCalls().empty());
    EXPECT_EQ(d.getServerMode(), WebViewData::ServerMode::RootDirectory);

    d.reset(true);
    EXPECT_EQ(d.getServerMode(), WebViewData::ServerMode::None);
    EXPECT_TRUE(d.indexFile.isEmpty());
}

TEST_F(WebFolder, StoredFormRoundTripsAndWritesBelowTheRoot)
{
    data->setRootDirectory(web);
    data->indexFile = "/index.html";
    data->addResource("/a.js", "text/javascript", "one");
    data->addResource("/a.js", "text/javascript", "two");
    EXPECT_EQ(errors, juce::StringArray({"Duplicate WebView resource: /a.js"}));
    data->addResource("./deep/b.css", "text/css", "b");
    juce::Image img(juce::Image::ARGB, 4, 4, true);
    data->addImageResource("/i.png", img);

    const auto tree = data->exportAsValueTree();
    EXPECT_EQ(tree["RelativePath"].toString(), "web");
    // Both entries for "/a.js" are exported along with the style sheet and the image, which makes
    // four children. Dropping one would change the answer order or the file written later.
    ASSERT_EQ(tree.getNumChildren(), 4);

    WebViewData::Ptr restored = new WebViewData(project);
    restored->restoreFromValueTree(tree);
    EXPECT_TRUE(restored->exportAsValueTree().isEquivalentTo(tree));
    EXPECT_EQ(textOf(restored->fetchResource("/a.js")->second), "one");
    EXPECT_EQ(textOf(restored->fetchResource("/")->second), "") << "not among the resources";

    // twice doubles the list, the first copies answer
    restored->restoreFromValueTree(tree);
    EXPECT_EQ(restored->getResources().size(), 8);

    // A tree of another type is ignored: it neither adds entries nor clears the eight already
    // there.
    restored->restoreFromValueTree(juce::ValueTree("Other"));
    EXPECT_EQ(restored->getResources().size(), 8);

    // With the folder gone, the files checked below can only come from the stored resources, and
    // writing has to create web and deep again.
    web.deleteRecursively();
    // For "/a.js" the list holds "one", "two", "one", "two". Each write replaces the one before,
    // so "two" stays on disk, although a fetch returns the first, "one".
    EXPECT_TRUE(restored->writeResourcesToRootDirectory());
    EXPECT_EQ(web.getChildFile("deep/b.css").loadFileAsString(), "b");
    EXPECT_EQ(web.getChildFile("a.js").loadFileAsString(), "two") << "written in order";
    EXPECT_TRUE(web.getChildFile("i.png").existsAsFile());

    // a stored path or root out of the folder writes nothing
    struct Refused
    {
        const char* relativePath;
        const char* resourcePath;
        juce::File mustNotExist;
    };

    // The first case has a good root but a resource path that climbs into the project folder. The
    // second has a harmless resource path under a root outside the project.
    const Refused refused[] = {{"web", "/../evil.txt", project.getChildFile("evil.txt")},
                               {"../elsewhere", "/x.txt", project.getSiblingFile("elsewhere")}};

    for (const auto& r : refused)
    {
        juce::ValueTree v("WebViewResources");
        v.setProperty("RelativePath", r.relativePath, nullptr);
        v.appendChild(juce::ValueTree("Resource").setProperty("path", r.resourcePath, nullptr), nullptr);
        WebViewData::Ptr bad = new WebViewData(project);
        bad->restoreFromValueTree(v);
        EXPECT_FALSE(bad->writeResourcesToRootDirectory()) << r.resourcePath;
        EXPECT_FALSE(r.mustNotExist.exists()) << r.resourcePath;
    }

    EXPECT_FALSE(data->writeResourcesToRootDirectory()) << "only for stored resources";

    data->setEnableCache(false);
    errors.clear();
    data->exportAsValueTree();
    EXPECT_EQ(errors, juce::StringArray({"You must not disable the caching when exporting the WebView resources"}));
}

TEST_F(WebFolder, AStoredFormReadBackIsSavedTheSame)
{
    struct Case
    {
        const char* relativePath;
        // False for a relative path that is refused, in which case getRootDirectory returns a
        // default juce::File.
        bool hasRoot;
    };

    // a leading '~' is a name in the project folder; refused paths give no
    // root and are saved as they were read
    const Case cases[] = {
        {"web", true},
        {"", true},
        {".", true},
        {"web/", true},
        {"~", true},
        {"~/web", true},
        {"~nobody", true},
        {"../elsewhere", false},
        {"/tmp/x", false},
        {"a\\..\\..\\x", false},
        // a backslash is part of a name here; the export does not turn it into a separator
        {"web\\", true},
        {"web\\sub", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.relativePath);
        juce::ValueTree stored("WebViewResources");
        stored.setProperty("RelativePath", c.relativePath, nullptr);
        stored.appendChild(juce::ValueTree("Resource").setProperty("path", "/a.js", nullptr), nullptr);

        WebViewData::Ptr restored = new WebViewData(project);
        restored->restoreFromValueTree(stored);
        const auto root = restored->getRootDirectory();
        EXPECT_EQ(root != juce::File(), c.hasRoot) << root.getFullPathName();

        if (c.hasRoot)
        {
            // JUCE takes a leading '~' for a home folder, so this check fails if "~/web" is handed
            // to it unchanged and ends up outside the project.
            EXPECT_TRUE(root == project || root.isAChildOf(project)) << root.getFullPathName();
        }

        // The first export may rewrite the path, for instance "web/", so it is not compared with
        // the input when there is a root. What must hold is that reading the saved form and
        // exporting it again changes nothing.
        const auto saved = restored->exportAsValueTree();

        if (!c.hasRoot)
        {
            EXPECT_EQ(saved["RelativePath"].toString(), c.relativePath);
        }

        WebViewData::Ptr again = new WebViewData(project);
        again->restoreFromValueTree(saved);
        EXPECT_TRUE(again->exportAsValueTree().isEquivalentTo(saved))
            << again->exportAsValueTree()["RelativePath"].toString() << " after " << saved["RelativePath"].toString();
        EXPECT_EQ(again->getRootDirectory(), root);
    }
}

} // namespace
} // namespace runa
