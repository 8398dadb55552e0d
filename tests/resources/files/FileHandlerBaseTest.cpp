/*
 * Checks how a FileHandlerBase turns sub-folder types into real folders: the folder below the
 * root, or the place named by a redirect file or symbolic link. The tests write such files below a
 * temporary root, question a small handler that has no controller, and compare the folders it
 * returns. checkSubDirectory() answers for a single type, while checkSubDirectories() fills the
 * list of resolved entries. A scripted presenter plays the user, and its record of windows and
 * choosers shows when a question was asked. The app data directory holds state outside the test
 * folders, so it is deleted before and after each fixture test.
 */
#include "resources/files/FileHandlerBase.h"

#include "resources/dialogs/DialogUtilities.h"
#include "resources/files/FrontendHandler.h"
#include "tests/TemporaryFolder.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace runa
{
namespace
{

using SD = FileHandlerBase::SubDirectory;

/** A handler over a folder of its own, with no controller. */
class FolderHandler : public FileHandlerBase
{
public:
    // The base gets a null controller, so whatever these tests call has to work without one. The
    // root is stored only after the base constructor has finished, so getRootFolder() has no value
    // to give before then.
    explicit FolderHandler(juce::File rootFolder) : FileHandlerBase(nullptr), root(std::move(rootFolder)) {}

    juce::File getRootFolder() const override { return root; }

    juce::File root;
};

class FileHandlerBaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A global sample folder set by an earlier test or an aborted run would otherwise change
        // how redirects resolve.
        FrontendHandler::getAppDataDirectory().deleteRecursively();
        ASSERT_TRUE(root.createDirectory());
        ASSERT_TRUE(elsewhere.createDirectory());

        // tests never open a dialog: the presenter answers, "Cancel" unless a test says otherwise
        presenter.answer = 0;
    }

    void TearDown() override
    {
        // Runs after every fixture test: whichever choosers were opened must have asked for a
        // folder, not a file.
        for (const auto& c : presenter.choosers)
            EXPECT_EQ(c.kind, DialogPresenter::ChooserKind::Folder);

        root.deleteRecursively();
        elsewhere.deleteRecursively();
        FrontendHandler::getAppDataDirectory().deleteRecursively();
    }

    // The plain path below the root, with no redirect applied; it need not exist. Tests compare
    // against it to show that a redirect was ignored.
    juce::File sub(SD type) const { return root.getChildFile(FileHandlerBase::getSubDirectoryName(type)); }

    void writeLink(SD type, const juce::String& text) const
    {
        // create() also makes the missing parent folder, so after writeLink() the sub-folder
        // itself exists. A failing ASSERT leaves only this helper; the calling test carries on
        // with the failure recorded.
        const auto link = FileHandlerBase::getLinkFile(sub(type));
        ASSERT_TRUE(link.create());
        ASSERT_TRUE(link.replaceWithText(text));
    }

    juce::File root = test::uniqueTempFolder("runa_handler_root");
    juce::File elsewhere = test::uniqueTempFolder("runa_handler_elsewhere");
    // Initialised from root, which therefore has to be declared before it.
    FolderHandler handler{root};
    test::ScriptedDialogPresenter presenter;
};

TEST(FileHandlerBaseNames, FolderNamesPatternsAndTypes)
{
    // The position in this list is cast to the enum below, so the order must match SubDirectory.
    // "DspNetworks" is the only name without a trailing slash.
    const char* names[] = {
        "AudioFiles/", "Images/",   "SampleMaps/", "MidiFiles/",        "UserPresets/",          "Samples/",
        "Scripts/",    "Binaries/", "Presets/",    "XmlPresetBackups/", "AdditionalSourceCode/", "Documentation/",
        "DspNetworks"};

    for (int i = 0; i < SD::numSubDirectories; ++i)
    {
        const auto type = static_cast<SD>(i);
        EXPECT_EQ(FileHandlerBase::getSubDirectoryName(type), juce::String(names[i]));
        EXPECT_EQ(FileHandlerBase::getSubDirectoryType(juce::Identifier(names[i])), type);
    }

    // numSubDirectories doubles as "unknown": it has no name, and it is the answer for names that
    // are not found.
    EXPECT_EQ(FileHandlerBase::getSubDirectoryName(SD::numSubDirectories), juce::String());
    // Names are matched exactly, slash included: "DspNetworks/" has one too many and "Images"
    // lacks one.
    EXPECT_EQ(FileHandlerBase::getSubDirectoryType(juce::Identifier("DspNetworks/")), SD::numSubDirectories);
    EXPECT_EQ(FileHandlerBase::getSubDirectoryType(juce::Identifier("Images")), SD::numSubDirectories);

    EXPECT_EQ(FileHandlerBase::getWildcardForFiles(SD::Samples), FileHandlerBase::getWildcardForFiles(SD::AudioFiles));
    EXPECT_EQ(FileHandlerBase::getWildcardForFiles(SD::Images), juce::String("*.jpg;*.png;*.PNG;*.JPG"));
    EXPECT_EQ(FileHandlerBase::getWildcardForFiles(SD::DspNetworks), juce::String("*.xml"));
    // An unknown type gets the pattern that accepts everything, not an empty one.
    EXPECT_EQ(FileHandlerBase::getWildcardForFiles(SD::numSubDirectories), juce::String("*.*"));
}

// What a sub-folder resolves to for each kind of redirect text.
TEST_F(FileHandlerBaseTest, RedirectTextsDecideTheFolder)
{
    const auto globalSamples = FrontendHandler::getAppDataDirectory().getChildFile("Global");
    FrontendHandler::setGlobalSampleFolder(globalSamples);

    struct Case
    {
        juce::String linkText;
        juce::File expected;
    };

    // An absolute path to an existing folder is followed, while a bare name or an empty text
    // leaves "Images" in place. Whatever follows the global placeholder is dropped here:
    // "{GLOBAL_SAMPLE_FOLDER}Strings/Legato" gives the global folder, not a folder below it.
    const Case cases[] = {
        {elsewhere.getFullPathName(), elsewhere},
        {"Elsewhere", sub(SD::Images)},
        {"{GLOBAL_SAMPLE_FOLDER}", globalSamples},
        {"{GLOBAL_SAMPLE_FOLDER}Strings/Legato", globalSamples},
        {"", sub(SD::Images)},
    };

    for (const auto& c : cases)
    {
        writeLink(SD::Images, c.linkText);
        EXPECT_EQ(handler.checkSubDirectory(SD::Images), c.expected) << c.linkText;
    }

    EXPECT_TRUE(presenter.windows.empty());

    // no folder and no redirect: nothing; a symbolic link to a folder is that
    // folder; one whose target is gone gives the target
    EXPECT_EQ(handler.checkSubDirectory(SD::Scripts), juce::File());
    ASSERT_TRUE(elsewhere.createSymbolicLink(sub(SD::Scripts), true));
    // getLinkedTarget() returns the file itself when it is no link, so the check holds whether the
    // handler answers with the link or with its target.
    EXPECT_EQ(handler.checkSubDirectory(SD::Scripts).getLinkedTarget(), elsewhere);

    // Never created, so the symbolic link below points to nothing.
    const auto gone = elsewhere.getChildFile("gone");
    ASSERT_TRUE(gone.createSymbolicLink(sub(SD::Binaries), true));
    EXPECT_EQ(handler.checkSubDirectory(SD::Binaries), gone);

    // The redirect file still holds the empty text of the last row above, so the folder itself is
    // the answer until a path is written.
    EXPECT_EQ(FileHandlerBase::getFolderOrRedirect(sub(SD::Images)), sub(SD::Images));
    writeLink(SD::Images, elsewhere.getFullPathName());
    EXPECT_EQ(FileHandlerBase::getFolderOrRedirect(sub(SD::Images)), elsewhere);
}

// Redirect files that cannot be read or hold no usable text leave the
// sub-folder itself in place, and no question is asked.
TEST_F(FileHandlerBaseTest, UnreadableAndOddRedirectFilesAreIgnored)
{
    ASSERT_TRUE(sub(SD::Images).createDirectory());

    // Bytes that are not valid UTF-8; the closing 0 ends the string for fromUTF8().
    const char garbage[] = {'\x01', '\x7f', 'x', '\xff', '\xfe', 0};
    // Besides the garbage: a relative path, a placeholder that is not the global sample folder,
    // and a drive letter without a slash. None of them is an absolute path.
    const juce::String texts[] = {juce::String::fromUTF8(garbage), "relative/../elsewhere", "{PROJECT_FOLDER}x",
                                  "C:elsewhere"};

    for (const auto& text : texts)
    {
        writeLink(SD::Images, text);
        EXPECT_EQ(handler.checkSubDirectory(SD::Images), sub(SD::Images)) << text;
        EXPECT_EQ(FileHandlerBase::getFolderOrRedirect(sub(SD::Images)), sub(SD::Images)) << text;
    }

    // a folder named like the redirect file is no redirect
    FileHandlerBase::getLinkFile(sub(SD::Images)).deleteFile();
    // The redirect file had to be deleted first, as a directory cannot be created under the name
    // of an existing file.
    ASSERT_TRUE(FileHandlerBase::getLinkFile(sub(SD::Images)).createDirectory());
    EXPECT_EQ(handler.checkSubDirectory(SD::Images), sub(SD::Images));
    // Repeats the check through the resolved list, which must not mark the folder as redirected
    // either.
    handler.checkSubDirectories();
    EXPECT_FALSE(handler.isRedirected(SD::Images));

    // an unreadable file has no text (root reads everything: nothing to show then)
    const auto link = FileHandlerBase::getLinkFile(sub(SD::Scripts));
    ASSERT_TRUE(link.create());
    ASSERT_TRUE(link.replaceWithText(elsewhere.getFullPathName()));
    // Being read-only still allows reading; the chmod to 0 that follows takes that away as well.
    ASSERT_TRUE(link.setReadOnly(true));
    ::chmod(link.getFullPathName().toRawUTF8(), 0);

    if (link.loadFileAsString().isEmpty())
    {
        EXPECT_EQ(handler.checkSubDirectory(SD::Scripts), sub(SD::Scripts));
    }

    ::chmod(link.getFullPathName().toRawUTF8(), 0644);
    EXPECT_TRUE(presenter.windows.empty());

    // the global sample folder ignores the same texts
    for (const auto& text : texts)
    {
        ASSERT_TRUE(FrontendHandler::getSampleLinkFile().replaceWithText(text));
        // Unlike a sub-folder, the global sample folder has no place of its own to fall back to,
        // so an unusable text gives an invalid File.
        EXPECT_EQ(FrontendHandler::getGlobalSampleFolder(), juce::File()) << text;
    }
}

// A missing redirect target of "Images/" is replaced in "Images/" itself;
// the sample folder's redirect stays as it was.
TEST_F(FileHandlerBaseTest, NewTargetForAMissingRedirectIsWrittenForItsOwnFolder)
{
    // The parent exists but this folder is never created, which is what makes the handler ask.
    const auto missing = elsewhere.getChildFile("gone");
    writeLink(SD::Images, missing.getFullPathName());

    // cancelled: the missing folder is returned and the redirect kept
    EXPECT_EQ(handler.checkSubDirectory(SD::Images), missing);
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, juce::String("Missing Sample Folder"));
    EXPECT_TRUE(presenter.choosers.empty());
    EXPECT_EQ(FileHandlerBase::getLinkFile(sub(SD::Images)).loadFileAsString(), missing.getFullPathName());

    // OK but no folder chosen: the same
    presenter.answer = 1;
    // No chosenFile has been set yet, so the chooser opens and returns nothing; the redirect must
    // not be replaced by an empty path.
    EXPECT_EQ(handler.checkSubDirectory(SD::Images), missing);
    ASSERT_EQ(presenter.choosers.size(), 1u);
    EXPECT_EQ(presenter.choosers[0].title, juce::String("Redirect sample folder to the following location"));

    // The chosen folder has to exist, otherwise the new redirect would itself be missing and the
    // next check would ask again.
    presenter.chosenFile = elsewhere.getChildFile("new images");
    ASSERT_TRUE(presenter.chosenFile.createDirectory());

    EXPECT_EQ(handler.checkSubDirectory(SD::Images), presenter.chosenFile);
    EXPECT_EQ(FileHandlerBase::getLinkFile(sub(SD::Images)).loadFileAsString(), presenter.chosenFile.getFullPathName());
    EXPECT_FALSE(sub(SD::Samples).exists()) << "nothing is written into Samples/";

    // the redirect now names an existing folder: no further question
    EXPECT_EQ(handler.checkSubDirectory(SD::Images), presenter.chosenFile);
    // One window each for the cancelled, the empty and the successful attempt; the call just above
    // added none.
    EXPECT_EQ(presenter.windows.size(), 3u);

    // off the message thread nobody is asked and the missing folder is kept
    writeLink(SD::Images, missing.getFullPathName());
    juce::File resolved;
    // The result is only stored in the thread and compared after join(), so the two threads never
    // touch it at the same time.
    std::thread worker([&] { resolved = handler.checkSubDirectory(SD::Images); });
    worker.join();
    EXPECT_EQ(resolved, missing);
    EXPECT_EQ(presenter.windows.size(), 3u);
}

TEST_F(FileHandlerBaseTest, LinkFilesAreWrittenReplacedAndRemoved)
{
    const auto folder = sub(SD::Samples);
    const auto link = FileHandlerBase::getLinkFile(folder);

    // Names the folder by type; the later calls use the overload that takes the folder. Both write
    // to the same link file.
    handler.createLinkFile(SD::Samples, elsewhere);
    ASSERT_TRUE(link.existsAsFile());
    EXPECT_EQ(link.loadFileAsString(), elsewhere.getFullPathName()) << "no newline after the path";

    // on the message thread replacing it is asked first
    const auto declined = elsewhere.getChildFile("declined");
    ASSERT_TRUE(declined.createDirectory());
    // The presenter still answers 0 from SetUp(), so the replacement is declined and the old
    // target must remain.
    handler.createLinkFile(folder, declined);
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, juce::String("Already there"));
    EXPECT_EQ(link.loadFileAsString(), elsewhere.getFullPathName());

    presenter.answer = 1;
    handler.createLinkFile(folder, declined);
    EXPECT_EQ(link.loadFileAsString(), declined.getFullPathName());

    // off the message thread the redirect is replaced without a question
    const auto other = elsewhere.getChildFile("other");
    ASSERT_TRUE(other.createDirectory());
    std::thread worker([&] { handler.createLinkFile(folder, other); });
    worker.join();
    EXPECT_EQ(link.loadFileAsString(), other.getFullPathName());

    // a target that does not exist removes the redirect and writes nothing
    handler.createLinkFile(folder, elsewhere.getChildFile("missing"));
    EXPECT_FALSE(link.exists());
    // Repeated with no link file left, to show that removing a redirect that is not there does no
    // harm.
    handler.createLinkFile(folder, elsewhere.getChildFile("missing"));
    EXPECT_FALSE(link.exists());

    handler.createLinkFileToGlobalSampleFolder("Strings");
    // The name follows the placeholder directly, with no slash between them.
    EXPECT_EQ(link.loadFileAsString(), juce::String("{GLOBAL_SAMPLE_FOLDER}Strings"));
    // This test never calls checkSubDirectories() itself, yet the list is complete and marks the
    // redirect, so writing a link needs no separate refresh.
    EXPECT_TRUE(handler.getResolvedSubDirectories().size() == SD::numSubDirectories);
    EXPECT_TRUE(handler.isRedirected(SD::Samples));
}

TEST_F(FileHandlerBaseTest, SubDirectoriesAreResolvedInOrder)
{
    ASSERT_TRUE(sub(SD::Images).createDirectory());
    writeLink(SD::MidiFiles, elsewhere.getFullPathName());

    handler.checkSubDirectories();
    const auto& entries = handler.getResolvedSubDirectories();
    // Types whose folder is missing have an entry too. This is an ASSERT because the loop below
    // uses the size and position of the entries.
    ASSERT_EQ(entries.size(), SD::numSubDirectories);

    for (int i = 0; i < entries.size(); ++i)
    {
        // Entry i belongs to type i, so a type can be used as an index into the list.
        EXPECT_EQ(entries[i].type, static_cast<SD>(i));
        EXPECT_EQ(handler.isRedirected(i), i == SD::MidiFiles);
    }

    EXPECT_EQ(handler.getSubDirectory(SD::Images), sub(SD::Images));
    EXPECT_EQ(handler.getSubDirectory(SD::MidiFiles), elsewhere);
    EXPECT_EQ(handler.getSubDirectory(SD::Scripts), juce::File());
    // Values outside the enum's range are answered with false instead of being used as an index.
    EXPECT_FALSE(handler.isRedirected(SD::numSubDirectories));
    EXPECT_FALSE(handler.isRedirected(-1));

    // a missing root resolves nothing
    FolderHandler missingRoot(root.getChildFile("missing"));
    missingRoot.checkSubDirectories();
    // The list stays empty here, rather than holding one invalid entry per type.
    EXPECT_TRUE(missingRoot.getResolvedSubDirectories().isEmpty());
}

TEST_F(FileHandlerBaseTest, FileListsSkipHiddenFilesAndSortByLastAccess)
{
    const auto images = sub(SD::Images);
    const auto now = juce::Time::getCurrentTime();

    struct Entry
    {
        const char* path;
        int secondsAgo;
    };

    // The hidden file and the text file have the latest access times, so either would head the
    // sorted list if it slipped through. "inner.png" comes next and may appear only in the
    // recursive search.
    const Entry entries[] = {{"old.png", 300},   {"new.png", 10},  {"middle.jpg", 100},
                             {".hidden.png", 1}, {"notes.txt", 1}, {"deep/inner.png", 5}};

    for (const auto& e : entries)
    {
        const auto f = images.getChildFile(e.path);
        ASSERT_TRUE(f.create());
        // Set explicitly from a single "now", since files created in one loop would have nearly
        // equal times and no dependable order.
        ASSERT_TRUE(f.setLastAccessTime(now - juce::RelativeTime::seconds(e.secondsAgo)));
    }

    // Done after the files are created, because "Images" does not exist before that and would
    // resolve to nothing.
    handler.checkSubDirectories();

    // Joins the file names into one string, so that a single comparison checks content and order
    // together.
    const auto names = [](const juce::Array<juce::File>& files)
    {
        juce::StringArray result;

        for (const auto& f : files)
            result.add(f.getFileName());

        return result.joinIntoString(",");
    };

    EXPECT_EQ(names(handler.getFileList(SD::Images, true, false)), juce::String("new.png,middle.jpg,old.png"));
    EXPECT_EQ(names(handler.getFileList(SD::Images, true, true)), juce::String("inner.png,new.png,middle.jpg,old.png"));
    // Without sorting the order is not fixed, so only the number of files is compared.
    EXPECT_EQ(handler.getFileList(SD::Images, false, false).size(), 3);
    // "Scripts" was never created, and a type without a folder gives an empty list.
    EXPECT_TRUE(handler.getFileList(SD::Scripts).isEmpty());
}

} // namespace
} // namespace runa
