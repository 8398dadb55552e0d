/*
 * Checks how the platform layer behaves on Linux: how path text is classified, folded and turned
 * into files, which folders and file handles it gives out, how folders are made level by level,
 * and how files and web addresses reach a handler or an external program. Most tests walk a table
 * of inputs and print the input of a failed case. The environment variables and the reveal handler
 * belong to the whole process, so a test that changes them puts the variable back or clears the
 * handler before it ends.
 */
#include "core/platform/Platform.h"

#include "tests/core/platform/FakeUrlOpener.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace runa
{

TEST(Platform, PathRules)
{
    struct Case
    {
        const char* text;
        bool drive;
        bool absolute;
    };

    // The two answers are separate. "C:/Samples" is neither, because a drive path needs the
    // backslash after its colon, while "1:\x" has no drive letter and still counts as absolute. A
    // leading tilde or a placeholder in braces does not make a path absolute.
    const Case cases[] = {
        {"C:\\Samples", true, true},
        {"d:\\x", true, true},
        {"C:/Samples", false, false},
        {"/home/user", false, true},
        {"Samples/Strings", false, false},
        {"{PROJECT_FOLDER}x.wav", false, false},
        {"{/abs}", false, false},
        {"", false, false},
        {"1:\\x", false, true},
        {"~", false, false},
        {"~/x", false, false},
        {"~root", false, false},
    };

    for (auto& c : cases)
    {
        EXPECT_EQ(Platform::isDrivePath(c.text), c.drive) << c.text;
        EXPECT_EQ(Platform::isAbsolutePath(c.text), c.absolute) << c.text;
    }
}

TEST(Platform, PathsFoldInOnePass)
{
    // Empty parts are dropped before ".." takes a level away, so "a//../b" becomes "b". A ".."
    // with nothing left to cancel stays: in "a/../../b" the first one removes "a" and the second
    // remains, giving "../b". Dots inside a longer name, as in "a." or "..c", are ordinary
    // characters.
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"/", "/"},
                                                         {"a//b", "a/b"},
                                                         {"//a///b/", "/a/b"},
                                                         {"/a/./b/.", "/a/b"},
                                                         {"a/../b", "b"},
                                                         {"a//../b", "b"},
                                                         {"../a", "../a"},
                                                         {"a/../../b", "../b"},
                                                         {"/a/../../b", "/../b"},
                                                         {"./~x", "~x"},
                                                         {"a./b/..c", "a./b/..c"},
                                                         {"\xc3\xbc//x", "\xc3\xbc/x"}};

    // Both sides are wrapped as UTF-8 because juce::String expects plain ASCII from a bare char
    // pointer, and the last case holds a two-byte character.
    for (const auto& [path, folded] : cases)
        EXPECT_EQ(Platform::foldPath(juce::CharPointer_UTF8(path)), juce::CharPointer_UTF8(folded)) << path;

    const juce::File folder("/tmp/runa-names");
    // Folding alone turns "./~root/x" into "~root/x", which JUCE would read as a user's home
    // folder; the result has to stay below the given folder all the same.
    EXPECT_EQ(Platform::getChildFile(folder, "./~root/x").getFullPathName(), "/tmp/runa-names/~root/x");
    EXPECT_EQ(Platform::getChildFile(folder, "a//b/./c").getFullPathName(), "/tmp/runa-names/a/b/c");
}

TEST(Platform, LongPathsOfManySeparatorsAndStepsBecomeFiles)
{
    // the toolkit alone folds these by replacing "//" and dropping steps one at a time: it does not finish them
    const auto slashes = juce::String::repeatedString("/", 2000000);
    // Two million slashes must fold to a single one, which takes a pass whose cost grows only with
    // the length of the text.
    EXPECT_EQ(Platform::getAbsoluteFile("/tmp" + slashes + "x"), juce::File("/tmp/x"));

    const juce::File folder("/tmp/runa-names");
    EXPECT_EQ(Platform::getChildFile(folder, juce::String::repeatedString("./", 1000000) + "x"),
              folder.getChildFile("x"));
    EXPECT_EQ(Platform::getChildFile(folder, "a" + slashes + "b"), folder.getChildFile("a/b"));
}

TEST(Platform, StoredNamesNeverMeanTheHomeFolder)
{
    const juce::File folder("/tmp/runa-names");
    // This is 121 characters long, well within a usual file name limit, so where it is refused
    // further down the leading tilde is the reason and not the length.
    const auto longName = "~" + juce::String::repeatedString("a", 120);

    struct ChildCase
    {
        juce::String relative;
        juce::String expected;
    };

    // A relative text lands below the folder even when it starts with a tilde, but an absolute one
    // such as "/abs" replaces the folder altogether.
    for (const auto& c : {ChildCase{longName, "/tmp/runa-names/" + longName}, ChildCase{"~", "/tmp/runa-names/~"},
                          ChildCase{"~root/x", "/tmp/runa-names/~root/x"}, ChildCase{"a/~b", "/tmp/runa-names/a/~b"},
                          ChildCase{"plain.txt", "/tmp/runa-names/plain.txt"}, ChildCase{"/abs", "/abs"}})
    {
        const auto child = Platform::getChildFile(folder, c.relative);
        EXPECT_EQ(child.getFullPathName(), c.expected) << c.relative;
    }

    EXPECT_TRUE(Platform::getChildFile(folder, longName).isAChildOf(folder));

    EXPECT_EQ(Platform::getAbsoluteFile("/tmp/x"), juce::File("/tmp/x"));
    EXPECT_EQ(Platform::getAbsoluteFile("/tmp/a/../x"), juce::File("/tmp/x"));

    // An empty juce::File is the answer for text that is not a usable absolute path. Steps above
    // the root count as such: in "/e:/../../x" the first ".." cancels "e:" and the second would
    // leave the root, whereas "/tmp/a/../x" above stays inside and is accepted.
    for (const auto* text :
         {"~", "~root", "~/x", "C:\\x", "relative", "{PROJECT_FOLDER}x", "", "/e:/../../x", "/../x", "/a/../../../b/c"})
        EXPECT_EQ(Platform::getAbsoluteFile(text), juce::File()) << text;

    struct NameCase
    {
        juce::String name;
        bool plain;
    };

    // A plain name is a single path level on any system: no slash, backslash, colon or control
    // character, not blank, not made of dots and spaces alone, and shorter than 256 characters.
    // The tilde is refused only in front, so "a~b" passes.
    const NameCase names[] = {
        {"Preset 1", true}, {"a~b", true},   {".hidden", true},
        {"", false},        {"~", false},    {longName, false},
        {"a/b", false},     {"a\\b", false}, {"C:", false},
        {".", false},       {"..", false},   {". .", false},
        {"   ", false},     {"a\tb", false}, {juce::String::repeatedString("x", 256), false},
    };

    for (const auto& c : names)
        EXPECT_EQ(Platform::isPlainFileName(c.name), c.plain) << c.name;
}

TEST(Platform, FoldersAndFiles)
{
    using F = Platform::SpecialFolder;

    for (auto kind : {F::UserApplicationData, F::CommonApplicationData, F::UserDocuments, F::UserDesktop,
                      F::ProgramFiles, F::Temporary, F::SystemLibraries})
        EXPECT_TRUE(juce::File::isAbsolutePath(Platform::getSpecialFolder(kind).getFullPathName()));

    // Installed content follows XDG's data home, falling back to ~/.local/share.
    auto* previous = std::getenv("XDG_DATA_HOME");
    // The value is copied because a later setenv may invalidate the pointer that getenv returned.
    // Between the change and the restore only EXPECT checks are used; an ASSERT would leave the
    // function early and keep the changed variable for the tests that follow.
    std::string saved = previous != nullptr ? previous : "";
    ::setenv("XDG_DATA_HOME", "/tmp/runa-xdg", 1);
    EXPECT_EQ(Platform::getSpecialFolder(F::ProgramFiles).getFullPathName(), "/tmp/runa-xdg");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    // A relative value is treated as if the variable were not set.
    EXPECT_EQ(Platform::getSpecialFolder(F::ProgramFiles),
              juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share"));
    previous != nullptr ? ::setenv("XDG_DATA_HOME", saved.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");

    EXPECT_TRUE(Platform::getSpecialFolder(F::SystemLibraries).isDirectory());

    EXPECT_STREQ(Platform::getLinkFileName(), "LinkWindows");
    // There is no registry on this platform, so a lookup gives an empty string instead of an
    // error.
    EXPECT_TRUE(Platform::readRegistryString("HKEY_CURRENT_USER\\Software", "x").isEmpty());

    juce::TemporaryFile temp(".txt");
    // The temporary file only lends its folder; the name under test has a non-ASCII character, so
    // the path must arrive at the system as UTF-8.
    auto path = temp.getFile().getParentDirectory().getChildFile(juce::CharPointer_UTF8("f\xc3\xbcr.txt"));
    ASSERT_TRUE(path.replaceWithText("abc"));

    auto* f = Platform::openFileUtf8(path.getFullPathName().toRawUTF8(), "rb");
    ASSERT_NE(f, nullptr);
    // Three bytes are read into four zeroed ones, which leaves the last as the terminator that the
    // string comparison needs.
    char buf[4] = {};
    EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
    EXPECT_STREQ(buf, "abc");
    std::fclose(f);
    path.deleteFile();

    EXPECT_EQ(Platform::openFileUtf8("/nonexistent/x", "rb"), nullptr);
    EXPECT_EQ(Platform::openFileUtf8(nullptr, "rb"), nullptr);
    // On Linux fopen opens a folder for reading without an error and only the read fails, so the
    // null expected here needs a check beyond fopen's own result.
    EXPECT_EQ(Platform::openFileUtf8(path.getParentDirectory().getFullPathName().toRawUTF8(), "rb"), nullptr);
}

// Levels below a folder: told by the paths' text, asked and made level by
// level through descriptors, so a deep path costs its depth.
TEST(Platform, FoldersBelowAFolder)
{
    const auto base = juce::File::createTempFile("platform-below");
    ASSERT_TRUE(base.createDirectory());

    // removed however the test ends, by rm, which walks the deep folder once
    struct Removal
    {
        juce::File folder;
        ~Removal()
        {
            juce::ChildProcess rm;

            if (rm.start(juce::StringArray{"rm", "-rf", folder.getFullPathName()}))
                rm.waitForProcessToFinish(60000);
        }
    } removal{base};

    const auto root = base.getChildFile("root");
    const auto sibling = base.getChildFile("rootX");
    ASSERT_TRUE(root.getChildFile("plain/inner").createDirectory());
    ASSERT_TRUE(sibling.createDirectory());
    // The link is made inside root and points at rootX, outside it. That lets the cases tell a
    // path's text from the place it leads to.
    ASSERT_TRUE(sibling.createSymbolicLink(root.getChildFile("link"), true));
    ASSERT_TRUE(root.getChildFile("file").replaceWithText("x"));

    struct BelowCase
    {
        juce::File file;
        bool isBelow, hasLink;
    };

    // isBelow() judges the text, so "link/inner" is below root although it leads out to rootX, and
    // hasLinkBelow() is what reveals the link. Levels that do not exist are still below and count
    // as having no link. The folder is not below itself.
    const BelowCase below[] = {
        {root.getChildFile("plain/inner"), true, false},
        {root.getChildFile("link/inner"), true, true},
        {root.getChildFile("missing/deeper"), true, false},
        {root, false, false},
        // a name that merely begins with the folder's is not below it
        {sibling.getChildFile("link"), false, false},
        {base, false, false},
    };

    for (const auto& c : below)
    {
        SCOPED_TRACE(c.file.getFullPathName());
        EXPECT_EQ(Platform::isBelow(c.file, root), c.isBelow);
        EXPECT_EQ(Platform::hasLinkBelow(root, c.file), c.hasLink);
    }

    EXPECT_FALSE(Platform::isBelow(root.getChildFile("x"), juce::File()));

    struct MakeCase
    {
        const char* name;
        juce::File folder;
        bool made;
    };

    // The nested names add about 3000 characters, which leaves room under Linux's limit of 4096
    // bytes for isDirectory() to look the result up by its whole path.
    const auto deep = root.getChildFile(juce::String::repeatedString("d/", 1500) + "end");
    const MakeCase made[] = {
        {"levels that exist", root.getChildFile("plain/inner"), true},
        {"new levels below existing ones", root.getChildFile("plain/new/newer"), true},
        {"1500 new levels", deep, true},
        {"through a link to a folder", root.getChildFile("link/made"), true},
        {"below a file", root.getChildFile("file/below"), false},
        {"a file", root.getChildFile("file"), false},
        {"no path", juce::File(), false},
    };

    // Making a folder that is already there counts as success, so callers need not ask first. The
    // second check compares the answer with what is on disk.
    for (const auto& c : made)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Platform::createFolder(c.folder), c.made);
        EXPECT_EQ(c.folder.isDirectory(), c.made);
    }

    // The link was followed, not replaced: the new folder is found in rootX.
    EXPECT_TRUE(sibling.getChildFile("made").isDirectory());
}

TEST(Platform, RevealGoesThroughTheInstalledHandler)
{
    juce::Array<juce::File> seen;
    // The handler refers to the local array, so it must be removed before this test returns. It
    // answers by file name, which shows that its result is passed on to the caller; neither file
    // has to exist.
    Platform::setRevealHandler(
        [&](const juce::File& f)
        {
            seen.add(f);
            return f.getFileName() == "yes";
        });

    const auto dir = juce::File::getSpecialLocation(juce::File::tempDirectory);
    EXPECT_TRUE(Platform::revealToUser(dir.getChildFile("yes")));
    EXPECT_FALSE(Platform::revealToUser(dir.getChildFile("no")));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], dir.getChildFile("yes"));

    // without a handler a file with no folder to open starts nothing
    Platform::setRevealHandler({});
    EXPECT_FALSE(Platform::revealToUser(juce::File()));
    EXPECT_FALSE(Platform::revealToUser(juce::File("/nonexistent_folder_x/y/z.wav")));
    EXPECT_EQ(seen.size(), 2);
}

TEST(Platform, RevealWithoutAFileManagerFails)
{
    // no xdg-open on the search path: nothing is started and the failure is reported
    const auto empty = juce::File::createTempFile("no_programs");
    ASSERT_TRUE(empty.createDirectory());

    const auto* previous = std::getenv("PATH");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("PATH", empty.getFullPathName().toRawUTF8(), 1);

    Platform::setRevealHandler({});
    // A folder and a file inside it are both tried, since both need the missing program.
    EXPECT_FALSE(Platform::revealToUser(empty));
    EXPECT_FALSE(Platform::revealToUser(empty.getChildFile("a.wav")));

    previous != nullptr ? ::setenv("PATH", saved.c_str(), 1) : ::unsetenv("PATH");
    empty.deleteRecursively();
}

TEST(Platform, OpenUrlStartsTheOpenerForWebAddressesOnly)
{
    // It has to live through the whole loop, because its destructor puts the search path back and
    // deletes the folder with the record.
    test::FakeUrlOpener opener;

    struct Case
    {
        const char* address;
        bool opens;
    };

    const Case cases[] = {
        {"https://example.com/page?a=1#top", true},
        {"http://example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"/usr/bin/id", false},
        {"", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(Platform::openUrl(c.address), c.opens);
        // For an address that opens, the wait ends as soon as the record appears; for a refused
        // one the full 50 ms pass. Reading deletes the record, so no case sees the arguments of
        // the one before. The single expected entry shows that the address arrives whole, as one
        // argument.
        EXPECT_EQ(opener.waitForArguments(c.opens ? 10000 : 50),
                  c.opens ? juce::StringArray(c.address) : juce::StringArray());
    }
}

} // namespace runa
