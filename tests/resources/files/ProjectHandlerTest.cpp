/*
 * Exercises ProjectHandler against real folders below a temporary base: choosing a project, the
 * projects file and its recent list, listener calls, threads, dialogs, sample map IDs and image
 * loading. The fixture's handler has no controller; tests that need one build a controller and a
 * second handler on top of it. The recent list belongs to the process and the projects file to the
 * user's app data, so both are emptied around each test, and two processes sharing that folder
 * would disturb each other. Dialogs are answered by the fixture's scripted presenter, whose
 * recorded windows and choosers the tests read afterwards. Calls made on another thread need the
 * message loop to be pumped here before that thread is joined.
 */
#include "resources/files/ProjectHandler.h"

#include "frontend/KillStateHandler.h"
#include "resources/pools/PoolCollection.h"
#include "resources/settings/GlobalSettingManager.h"
#include "resources/settings/RunaSettings.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using SD = FileHandlerBase::SubDirectory;

juce::StringArray allSubFolderNames()
{
    juce::StringArray names;

    // Walks the enum from 0 up to numSubDirectories, so a sub-directory added before that end
    // marker is covered without a change here.
    for (int i = 0; i < FileHandlerBase::numSubDirectories; ++i)
        names.add(FileHandlerBase::getSubDirectoryName(static_cast<SD>(i)).removeCharacters("/"));

    return names;
}

// A plain file with the name of a sub-folder does not count, since isDirectory() is asked rather
// than exists().
bool hasAllSubFolders(const juce::File& folder)
{
    for (const auto& name : allSubFolderNames())
        if (!folder.getChildFile(name).isDirectory())
            return false;

    return true;
}

/** Records every project change with the thread state it came in. */
struct RecordingListener : public ProjectHandler::Listener
{
    void projectChanged(const juce::File& f) override
    {
        // Both vectors grow by one entry per call, so the same index in each describes the same
        // call.
        folders.push_back(f);
        // True on the message thread itself as well as on another thread that has taken the
        // message manager lock.
        heldMessageLock.push_back(juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager());

        // Runs after the call is recorded, so a callback that removes this listener still leaves
        // its entry behind.
        if (onChange)
            onChange();
    }

    std::vector<juce::File> folders;
    std::vector<bool> heldMessageLock;
    std::function<void()> onChange;
};

// Gives each test an empty base folder, an empty recent list and a handler without a project.
// gtest builds a new fixture object per test, so project numbers and presenter state start over as
// well.
class ProjectHandlerTest : public ::testing::Test
{
protected:
    // Removes what an aborted earlier run may have left on disk before the list in memory is
    // emptied. The members, the handler among them, are built before this runs.
    void SetUp() override
    {
        ProjectHandler::getFrameworkAppDataFolder().deleteRecursively();
        ASSERT_TRUE(base.createDirectory());
        clearRecentList();
    }

    void TearDown() override
    {
        // The list is emptied before the app data folder goes, because emptying it writes the
        // projects file once more. A failed assertion inside clearRecentList() returns from that
        // function alone, so the deletions below still run.
        clearRecentList();
        base.deleteRecursively();
        ProjectHandler::getFrameworkAppDataFolder().deleteRecursively();
    }

    /** The recent list is shared by the process: a projects file without
        entries and without a current folder empties it. */
    static void clearRecentList()
    {
        // An existing file with no entries is needed: restoring from a missing or broken one
        // leaves the list as it was.
        ASSERT_TRUE(ProjectHandler::getProjectsFile().replaceWithText("<Projects current=\"\"/>"));
        // A temporary handler does the reading, so the fixture's handler keeps its project and its
        // listeners hear nothing.
        ProjectHandler(nullptr).restoreWorkingProjects();
        // Without the file, a test can take its later existence as proof that a handler wrote it.
        ProjectHandler::getProjectsFile().deleteFile();
        ASSERT_TRUE(ProjectHandler::getRecentWorkDirectories().isEmpty());
    }

    /** A folder below the test folder holding the given sub-folders. */
    juce::File makeFolder(const juce::String& name, const juce::StringArray& subFolders = {"Scripts"}) const
    {
        // The default single sub-folder is enough to make the folder a valid project; an empty
        // list gives an empty folder. A folder that is there already keeps its contents.
        auto f = base.getChildFile(name);
        f.createDirectory();

        for (const auto& s : subFolders)
            f.getChildFile(s).createDirectory();

        return f;
    }

    // Keeps the order, so comparing two results checks the sequence as well as the members.
    static juce::StringArray paths(const juce::Array<juce::File>& files)
    {
        juce::StringArray p;

        for (const auto& f : files)
            p.add(f.getFullPathName());

        return p;
    }

    /** A project with the given sample maps (file path below SampleMaps, ID)
        and sample files. */
    juce::File makeProject(const std::vector<std::pair<juce::String, juce::String>>& maps,
                           const juce::StringArray& samples = {}, int saveMode = 2)
    {
        // Numbered names (Project1, Project2 and so on) give a test with several cases a different
        // folder each time. With the same folder again, setWorkingProject() below would return
        // early as for an unchanged project.
        const auto folder = makeFolder("Project" + juce::String(++numProjects), allSubFolderNames());

        for (const auto& [path, id] : maps)
            writeMap(folder.getChildFile("SampleMaps").getChildFile(path), id, saveMode);

        // The text holds the original file name, which shows after a rename where a file came
        // from: Strings_Violin.ch1 must still read "data Violin.ch1".
        for (const auto& s : samples)
            EXPECT_TRUE(folder.getChildFile("Samples").getChildFile(s).replaceWithText("data " + s));

        // EXPECT and not ASSERT, because ASSERT leaves with a plain return, which does not compile
        // in a function returning a File.
        EXPECT_TRUE(handler.setWorkingProject(folder).wasOk());
        return folder;
    }

    static void writeMap(const juce::File& file, const juce::String& id, int saveMode)
    {
        juce::XmlElement xml("samplemap");

        // An empty ID leaves the attribute out altogether, which is how the "map without ID" case
        // is made.
        if (id.isNotEmpty())
            xml.setAttribute("ID", id);

        xml.setAttribute("SaveMode", saveMode);
        // This attribute and the child element below are ballast that an ID update has to carry
        // over unchanged.
        xml.setAttribute("RRGroupAmount", 1);
        xml.createNewChildElement("sample")->setAttribute("Root", 60);
        // A path such as "Strings/Violin.xml" needs its parent folder before the file can be
        // written.
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(xml.writeTo(file));
    }

    static juce::String idOf(const juce::File& mapFile)
    {
        // A map that can't be parsed gives a marker text, so it is not mistaken for a map whose ID
        // is missing, which gives an empty string.
        const auto xml = juce::parseXML(mapFile);
        return xml != nullptr ? xml->getStringAttribute("ID") : juce::String("<unreadable>");
    }

    // Declared first and therefore destroyed last, so it is still there while the handler is
    // destroyed.
    test::ScriptedDialogPresenter presenter;
    int numProjects = 0;

    juce::File base = test::uniqueTempFolder("ProjectHandlerTest");
    // The null pointer means no controller: thread registration, engine locks, web views and
    // project settings are tested with handlers built in the tests themselves.
    ProjectHandler handler{nullptr};
};

//==============================================================================

TEST_F(ProjectHandlerTest, ProjectFolderValidityByItsSubFolders)
{
    // The two expected answers belong to two calls: hasProjectSubFolder() looks and leaves the
    // disk alone, while isValidProjectFolder() also creates the missing sub-folders of a folder it
    // accepts.
    struct Case
    {
        const char* name;
        juce::StringArray folders, files;
        bool hasSubFolder, valid;
    };

    // One sub-folder out of the whole set is enough. Files named like sub-folders are not, so the
    // check has to ask for directories.
    const std::vector<Case> cases = {
        {"empty folder", {}, {}, false, false},
        {"unrelated folder only", {"Stuff"}, {"notes.txt"}, false, false},
        {"sub-folder names as files", {}, {"Scripts", "DspNetworks"}, false, false},
        {"one sub-folder", {"Scripts"}, {}, true, true},
        {"the one without a slash", {"DspNetworks"}, {}, true, true},
        {"all of them", allSubFolderNames(), {}, true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto folder = makeFolder(juce::String(c.name).replaceCharacter(' ', '_'), c.folders);

        for (const auto& f : c.files)
            ASSERT_TRUE(folder.getChildFile(f).create());

        // Counted before both questions. For "one sub-folder" it is 1, must still be 1 after the
        // first question, and grows with the second.
        const int before = folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories);

        // Has to be asked first: the validity check below fills up accepted folders, and a later
        // count would no longer show whether this call created something.
        EXPECT_EQ(ProjectHandler::hasProjectSubFolder(folder), c.hasSubFolder);
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), before)
            << "the question creates nothing";

        EXPECT_EQ(ProjectHandler::isValidProjectFolder(folder), c.valid);
        EXPECT_EQ(hasAllSubFolders(folder), c.valid) << "a valid folder gets the missing sub-folders";

        // A refused folder must come out with the same number of entries, so a wrongly picked
        // folder is not littered with project folders.
        if (!c.valid)
        {
            EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), before);
        }
    }

    EXPECT_FALSE(ProjectHandler::isValidProjectFolder(base.getChildFile("missing")));
}

// Starts from a valid project, so there is a current folder, a list entry and a file text that a
// refused call could spoil. Each refusal is then compared with that state.
TEST_F(ProjectHandlerTest, RejectedFoldersChangeNothing)
{
    const auto current = makeFolder("Current");
    ASSERT_TRUE(handler.setWorkingProject(current).wasOk());
    const auto projectsText = ProjectHandler::getProjectsFile().loadFileAsString();

    RecordingListener listener;
    // Added after the first project was set, so the listener hears something just when a refused
    // call notifies.
    handler.addListener(&listener);

    const auto missing = base.getChildFile("Missing");
    const auto plain = makeFolder("Plain", {"Other"});

    struct Case
    {
        juce::File folder;
        juce::String error;
    };

    // The two refusals have their own messages: a path that is no folder, and a folder without a
    // single project sub-folder.
    const std::vector<Case> cases = {
        {missing, missing.getFullPathName() + " is not a valid folder"},
        {plain, plain.getFullPathName() + " is not a valid project folder"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder.getFullPathName().toStdString());
        const auto r = handler.setWorkingProject(c.folder, true);

        EXPECT_TRUE(r.failed());
        EXPECT_EQ(r.getErrorMessage(), c.error);
        EXPECT_EQ(handler.getWorkDirectory(), current);
        EXPECT_EQ(paths(ProjectHandler::getRecentWorkDirectories()), juce::StringArray(current.getFullPathName()));
        EXPECT_EQ(ProjectHandler::getProjectsFile().loadFileAsString(), projectsText);
        EXPECT_TRUE(listener.folders.empty());
    }

    // A refusal neither creates the missing folder nor adds to the plain one, which keeps its
    // single child "Other".
    EXPECT_FALSE(missing.exists());
    EXPECT_EQ(plain.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

// Without a project the getters return an empty File, not a path relative to somewhere else, so
// callers can compare with juce::File() before they use the result.
TEST_F(ProjectHandlerTest, NoProjectGivesNoFolders)
{
    EXPECT_FALSE(handler.isActive());
    EXPECT_EQ(handler.getWorkDirectory(), juce::File());
    EXPECT_EQ(handler.getRootFolder(), juce::File());
    EXPECT_EQ(handler.getPoolCacheFolder(), juce::File());
    EXPECT_EQ(handler.getPoolCacheFile(SD::Images), juce::File());
    EXPECT_FALSE(handler.getEmbeddedNetwork("any").isValid());
    EXPECT_TRUE(handler.getDefaultUserPreset().isEmpty());
}

TEST_F(ProjectHandlerTest, SettingAProjectCreatesItsSubFoldersAndWritesTheProjectsFile)
{
    // Two of the sub-folders exist beforehand; the rest have to be created by the call.
    const auto folder = makeFolder("Project", {"Images", "Samples"});

    ASSERT_TRUE(handler.setWorkingProject(folder, true).wasOk());

    EXPECT_TRUE(handler.isActive());
    EXPECT_EQ(handler.getWorkDirectory(), folder);
    EXPECT_EQ(handler.getRootFolder(), folder);
    EXPECT_TRUE(hasAllSubFolders(folder));
    // With the second argument true the handler also resolves its sub-folders. The next test
    // passes false and gets an empty File for the same question.
    EXPECT_EQ(handler.getSubDirectory(SD::Scripts), folder.getChildFile("Scripts"));
    EXPECT_EQ(handler.getSubDirectory(SD::DspNetworks), folder.getChildFile("DspNetworks"));

    const auto file = ProjectHandler::getProjectsFile();
    EXPECT_EQ(file.getParentDirectory(),
              juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("RUNA"));

    const auto text = file.loadFileAsString();
    // The header and the plain LF line ends are checked on the raw text, since the XML parser
    // would accept CR LF just as well.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_FALSE(text.containsChar('\r'));

    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Projects");
    EXPECT_EQ(xml->getStringAttribute("current"), folder.getFullPathName());
    // The project shows up twice in the file: as the current folder and as the one entry of the
    // recent list.
    ASSERT_EQ(xml->getNumChildElements(), 1);
    EXPECT_EQ(xml->getChildElement(0)->getTagName(), "Recent");
    EXPECT_EQ(xml->getChildElement(0)->getStringAttribute("path"), folder.getFullPathName());
}

TEST_F(ProjectHandlerTest, WithoutTheSubFolderCheckTheFoldersStayUnresolved)
{
    const auto folder = makeFolder("Project");
    ASSERT_TRUE(handler.setWorkingProject(folder, false).wasOk());

    // Two separate steps: the validity check creates the folders on disk in both modes, while the
    // argument decides whether the handler looks them up for getSubDirectory().
    EXPECT_TRUE(hasAllSubFolders(folder)) << "the validity check still creates them";
    EXPECT_EQ(handler.getSubDirectory(SD::Scripts), juce::File());
}

TEST_F(ProjectHandlerTest, TheCurrentFolderAgainSucceedsWithoutARewrite)
{
    const auto folder = makeFolder("Project");
    ASSERT_TRUE(handler.setWorkingProject(folder).wasOk());

    RecordingListener listener;
    handler.addListener(&listener);
    // Deleting the file turns a rewrite into something visible: if the call saved again, the file
    // would be back.
    ASSERT_TRUE(ProjectHandler::getProjectsFile().deleteFile());

    EXPECT_TRUE(handler.setWorkingProject(folder).wasOk());
    EXPECT_FALSE(ProjectHandler::getProjectsFile().exists());
    EXPECT_TRUE(listener.folders.empty());
}

// The list is limited to 13 and ordered by last use. After P0 to P12 it reads P12 down to P0.
// Setting P3 again moves it to the front without adding an entry, and setting P13 pushes out P0,
// which has become the oldest.
TEST_F(ProjectHandlerTest, RecentListKeepsThirteenMostRecentFirst)
{
    juce::Array<juce::File> folders;

    for (int i = 0; i < 14; ++i)
        folders.add(makeFolder("P" + juce::String(i)));

    for (int i = 0; i < 13; ++i)
        ASSERT_TRUE(handler.setWorkingProject(folders[i]).wasOk());

    ASSERT_EQ(ProjectHandler::getRecentWorkDirectories().size(), 13);

    // a known folder moves to the front, the list keeps its length
    ASSERT_TRUE(handler.setWorkingProject(folders[3]).wasOk());
    auto recent = ProjectHandler::getRecentWorkDirectories();
    ASSERT_EQ(recent.size(), 13);
    EXPECT_EQ(recent[0], folders[3]);
    EXPECT_EQ(recent[1], folders[12]);
    EXPECT_EQ(recent.getLast(), folders[0]);

    // the 14th distinct folder drops the oldest
    ASSERT_TRUE(handler.setWorkingProject(folders[13]).wasOk());
    recent = ProjectHandler::getRecentWorkDirectories();

    // P13 and P3 lead, then P12 down to P1 without P3, which makes 2 + 11 = 13 entries.
    juce::Array<juce::File> expected{folders[13], folders[3]};

    for (int i = 12; i >= 1; --i)
        if (i != 3)
            expected.add(folders[i]);

    EXPECT_EQ(paths(recent), paths(expected));
    EXPECT_FALSE(recent.contains(folders[0]));

    // The file is held to the same limit as the list in memory.
    const auto xml = juce::parseXML(ProjectHandler::getProjectsFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getNumChildElements(), 13);
}

TEST_F(ProjectHandlerTest, RestoreReadsTheListAndTheCurrentProject)
{
    const auto a = makeFolder("A"), b = makeFolder("B"), c = makeFolder("C");

    for (const auto& f : {a, b, c})
        ASSERT_TRUE(handler.setWorkingProject(f).wasOk());

    const auto written = paths(ProjectHandler::getRecentWorkDirectories());
    ASSERT_EQ(written, juce::StringArray(c.getFullPathName(), b.getFullPathName(), a.getFullPathName()));

    // Taken before clearRecentList(), which deletes the file.
    const auto text = ProjectHandler::getProjectsFile().loadFileAsString();
    // Plays a new program start: the list in memory is empty, so what appears after the restore
    // can have come from the file alone.
    clearRecentList();
    ASSERT_TRUE(ProjectHandler::getProjectsFile().replaceWithText(text));

    // A handler of its own is needed, because the fixture's handler still has C as its project and
    // would see no change.
    ProjectHandler restored(nullptr);
    RecordingListener listener;
    restored.addListener(&listener);
    restored.restoreWorkingProjects();

    EXPECT_EQ(restored.getWorkDirectory(), c);
    EXPECT_EQ(paths(ProjectHandler::getRecentWorkDirectories()), written);
    EXPECT_EQ(restored.getSubDirectory(SD::Scripts), juce::File()) << "restoring does not resolve the sub-folders";
    // Three folders are restored, but a listener is told once, for the current project.
    ASSERT_EQ(listener.folders.size(), 1u);
    EXPECT_EQ(listener.folders[0], c);
    // Restoring leaves the file with the same text, so repeated starts don't reorder the list.
    EXPECT_EQ(ProjectHandler::getProjectsFile().loadFileAsString(), text);
}

TEST_F(ProjectHandlerTest, RestoreKeepsAtMostThirteenEntries)
{
    // None of the 20 folders exists on disk. The list takes them all the same, keeps the first 13
    // in file order (P0 to P12) and drops the tail.
    juce::XmlElement xml("Projects");

    for (int i = 0; i < 20; ++i)
        xml.createNewChildElement("Recent")->setAttribute("path",
                                                          base.getChildFile("P" + juce::String(i)).getFullPathName());

    ASSERT_TRUE(xml.writeTo(ProjectHandler::getProjectsFile()));
    handler.restoreWorkingProjects();

    const auto recent = ProjectHandler::getRecentWorkDirectories();
    ASSERT_EQ(recent.size(), 13);
    EXPECT_EQ(recent[0], base.getChildFile("P0"));
    EXPECT_EQ(recent[12], base.getChildFile("P12"));
    // The file has no "current" attribute, so a filled list alone does not make a project active.
    EXPECT_FALSE(handler.isActive());
}

TEST_F(ProjectHandlerTest, RestoreTakesEveryChildAndSkipsPathsThatNameNoFolder)
{
    const auto a = makeFolder("A"), b = makeFolder("B");
    // The tag name of a child is ignored, which is why "Other" is taken. A relative path and a
    // child without a path are skipped.
    juce::XmlElement xml("Projects");
    xml.setAttribute("current", b.getFullPathName());
    xml.createNewChildElement("Recent")->setAttribute("path", a.getFullPathName());
    xml.createNewChildElement("Other")->setAttribute("path", b.getFullPathName());
    xml.createNewChildElement("Recent")->setAttribute("path", "relative/folder");
    xml.createNewChildElement("Recent");
    ASSERT_TRUE(xml.writeTo(ProjectHandler::getProjectsFile()));

    handler.restoreWorkingProjects();

    // b was in the list already: it moves to the front
    EXPECT_EQ(paths(ProjectHandler::getRecentWorkDirectories()),
              juce::StringArray(b.getFullPathName(), a.getFullPathName()));
    EXPECT_EQ(handler.getWorkDirectory(), b);
}

TEST_F(ProjectHandlerTest, RestoreFromAMissingOrBrokenFileChangesNothing)
{
    const auto a = makeFolder("A");
    ASSERT_TRUE(handler.setWorkingProject(a).wasOk());

    // The third text is cut off before its closing tag but holds readable paths. If a parser
    // result were used in part, "/nowhere" or "/x" would turn up in the checks below.
    const std::vector<juce::String> contents = {
        {},
        " ",
        "<Projects current=\"/nowhere\"><Recent path=\"/x\"/>",
        "not xml at all",
    };

    for (const auto& content : contents)
    {
        SCOPED_TRACE(content.toStdString());
        const auto file = ProjectHandler::getProjectsFile();
        // The file left by setWorkingProject() or by the previous round has to go first; a case
        // without content then stands for the missing file.
        file.deleteFile();

        if (content.isNotEmpty())
        {
            ASSERT_TRUE(file.replaceWithText(content));
        }

        // Two starting points: a handler without a project has to stay inactive, and one with a
        // project has to keep it.
        ProjectHandler other(nullptr);
        other.restoreWorkingProjects();
        handler.restoreWorkingProjects();

        EXPECT_EQ(handler.getWorkDirectory(), a);
        EXPECT_FALSE(other.isActive());
        EXPECT_EQ(paths(ProjectHandler::getRecentWorkDirectories()), juce::StringArray(a.getFullPathName()));
    }
}

// Traces the calls per listener over the projects A, B and A again: one listed throughout hears
// three, one removed after the first hears one, and one that removes itself while it is told hears
// one.
TEST_F(ProjectHandlerTest, ListenersAreToldOnceAndDeadOnesAreSkipped)
{
    RecordingListener first, second;
    auto dead = std::make_unique<RecordingListener>();

    handler.addListener(&first);
    handler.addListener(dead.get());
    handler.addListener(&second);
    // Adding a listener that is listed already must not give it a second call per change.
    handler.addListener(&first);
    // Destroyed without being removed. The handler has to notice this and skip it, as it must for
    // local listeners that go out of scope before the fixture's handler does.
    dead = nullptr;

    const auto a = makeFolder("A");
    ASSERT_TRUE(handler.setWorkingProject(a).wasOk());

    ASSERT_EQ(first.folders.size(), 1u);
    ASSERT_EQ(second.folders.size(), 1u);
    EXPECT_EQ(first.folders[0], a);
    // This thread is the message thread, which counts as holding the lock.
    EXPECT_TRUE(first.heldMessageLock[0]);

    // a listener may remove another one (or itself) while it is told
    RecordingListener removing, removed;
    // Changes the listener list in the middle of a notification. The other listener comes later in
    // the list and must not be reached any more in the same round, and taking itself out must not
    // upset the iteration.
    removing.onChange = [&]
    {
        handler.removeListener(&removed);
        handler.removeListener(&removing);
    };
    handler.removeListener(&second);
    handler.addListener(&removing);
    handler.addListener(&removed);

    const auto b = makeFolder("B");
    ASSERT_TRUE(handler.setWorkingProject(b).wasOk());
    EXPECT_EQ(first.folders.size(), 2u);
    EXPECT_EQ(second.folders.size(), 1u);
    EXPECT_EQ(removing.folders.size(), 1u);
    EXPECT_TRUE(removed.folders.empty());

    // A has been the project before but is not the current one, so going back to it counts as a
    // change.
    ASSERT_TRUE(handler.setWorkingProject(a).wasOk());
    EXPECT_EQ(first.folders.size(), 3u);
    EXPECT_EQ(removing.folders.size(), 1u);
}

TEST_F(ProjectHandlerTest, AddingWithSendNowTellsTheCurrentProject)
{
    RecordingListener early;
    // With no project there is nothing to send at once, but the listener is still added.
    handler.addListener(&early, true);
    EXPECT_TRUE(early.folders.empty()) << "no project yet";

    const auto a = makeFolder("A");
    ASSERT_TRUE(handler.setWorkingProject(a).wasOk());

    RecordingListener late;
    handler.addListener(&late, true);
    ASSERT_EQ(late.folders.size(), 1u);
    EXPECT_EQ(late.folders[0], a);

    // The immediate call and the listing are independent: this second add raises the count from 1
    // to 2, and the change to B raises it to 3, not 4.
    handler.addListener(&late, true);
    EXPECT_EQ(late.folders.size(), 2u) << "a listed listener is told again";

    ASSERT_TRUE(handler.setWorkingProject(makeFolder("B")).wasOk());
    EXPECT_EQ(late.folders.size(), 3u) << "but listed only once";
}

TEST_F(ProjectHandlerTest, WorksFromAnotherThreadWhileTheMessageThreadRuns)
{
    const auto a = makeFolder("A");
    RecordingListener listener;
    handler.addListener(&listener);

    std::atomic<bool> done{false};
    // Starts as a failure, so the check at the end also notices a worker that never stored a
    // result.
    juce::Result result = juce::Result::fail("not run");

    std::thread worker(
        [&]
        {
            // Written before the atomic flag and read after join(), so this plain variable is not
            // accessed by two threads at once.
            result = handler.setWorkingProject(a);
            done = true;
        });

    // The handler needs the message manager lock for the change, which another thread gets when
    // the message loop lets it in. Joining without pumping first would leave both threads waiting
    // for each other.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return done.load(); }));
    worker.join();

    EXPECT_TRUE(result.wasOk());
    ASSERT_EQ(listener.folders.size(), 1u);
    EXPECT_TRUE(listener.heldMessageLock[0]) << "listeners run inside the message manager lock";
}

TEST_F(ProjectHandlerTest, ThreadsThatMustNotWaitForTheMessageThreadAreRefused)
{
    // the message loop runs meanwhile: a call that waited for it would go through
    struct Case
    {
        const char* name;
        // Runs on the worker and sets up the forbidden thread state there, because the refusal
        // depends on the thread that makes the call.
        std::function<juce::Result(test::MasterChainController&, ProjectHandler&, const juce::File&)> call;
        juce::String reason;
    };

    const std::vector<Case> cases = {
        {"audio thread",
         [](test::MasterChainController& mc, ProjectHandler& h, const juce::File& f)
         {
             // Registered around the call, so the thread loses the audio role again before it ends
             // and the controller is destroyed.
             mc.getKillStateHandler().registerAudioThread();
             auto r = h.setWorkingProject(f);
             mc.getKillStateHandler().unregisterAudioThread();
             return r;
         },
         " can't become the project folder on the audio thread"},
        {"engine lock held",
         [](test::MasterChainController& mc, ProjectHandler& h, const juce::File& f)
         {
             // Held until the return value has been made. The check below keeps the case from
             // passing without the lock that it is about.
             const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::SampleLock);
             EXPECT_TRUE(sl.holdsLock());
             return h.setWorkingProject(f);
         },
         " can't become the project folder while its thread holds an engine lock"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new controller and handler. The handler is declared second and so is
        // destroyed before the controller it points to.
        test::MasterChainController mc;
        ProjectHandler withController(&mc);
        RecordingListener listener;
        withController.addListener(&listener);

        const auto folder = makeFolder(juce::String(c.name).replaceCharacter(' ', '_'));
        std::atomic<bool> done{false};
        // Starts as a success here, since a refusal is expected: a call that never ran would show
        // up as a failed check.
        juce::Result result = juce::Result::ok();

        std::thread worker(
            [&]
            {
                result = c.call(mc, withController, folder);
                done = true;
            });

        EXPECT_TRUE(test::runMessageLoopUntil([&] { return done.load(); }));
        worker.join();

        EXPECT_TRUE(result.failed());
        EXPECT_EQ(result.getErrorMessage(), folder.getFullPathName() + c.reason);
        // The refusal has to come before the first side effect: no active project, no listener
        // call, no list entry, no file and no new folder for the web views.
        EXPECT_FALSE(withController.isActive());
        EXPECT_TRUE(listener.folders.empty());
        EXPECT_TRUE(ProjectHandler::getRecentWorkDirectories().isEmpty());
        EXPECT_FALSE(ProjectHandler::getProjectsFile().exists());
        EXPECT_EQ(mc.getWebViewRoot(), juce::File());
    }
}

TEST_F(ProjectHandlerTest, AThreadAskedToStopGivesUpWaitingForTheMessageThread)
{
    // as when the message thread stops a loading thread that is in the call:
    // the message thread dispatches nothing until the thread has given up
    struct Caller : public juce::Thread
    {
        Caller(ProjectHandler& h, juce::File f) : juce::Thread("project caller"), handler(h), folder(std::move(f)) {}

        void run() override
        {
            // Tells the test that the thread is about to make the call, not that it is already
            // waiting inside.
            calling = true;
            result = handler.setWorkingProject(folder);
            done = true;
        }

        ProjectHandler& handler;
        juce::File folder;
        std::atomic<bool> calling{false}, done{false};
        // Starts as a success, so the failure checked below can have come from the call alone.
        juce::Result result = juce::Result::ok();
    };

    const auto folder = makeFolder("A");
    Caller caller(handler, folder);
    ASSERT_TRUE(caller.startThread());

    while (!caller.calling.load())
        juce::Thread::sleep(1);

    // Gives the thread time to get from the flag into its wait. The message loop is deliberately
    // not pumped here, so the call can't go through.
    juce::Thread::sleep(50);
    // This sets the exit flag and does not interrupt the thread, so the wait inside
    // setWorkingProject() has to look at the flag itself.
    caller.signalThreadShouldExit();

    // The 5 seconds bound the failure case: a call that ignored the flag would still be waiting,
    // and this returns false.
    EXPECT_TRUE(caller.waitForThreadToExit(5000)) << "the thread gives up without the message loop";
    // If the thread gave up as expected, the flag is set and this has nothing to wait for. If not,
    // pumping lets the call finish, so stopThread() below does not have to end the thread by
    // force.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return caller.done.load(); }));
    ASSERT_TRUE(caller.stopThread(5000));

    EXPECT_TRUE(caller.result.failed());
    EXPECT_EQ(caller.result.getErrorMessage(),
              folder.getFullPathName() + " can't become the project folder while its thread is stopping");
    EXPECT_FALSE(handler.isActive());
    EXPECT_FALSE(ProjectHandler::getProjectsFile().exists());
}

TEST_F(ProjectHandlerTest, TheFolderGoesToTheControllersWebViews)
{
    test::MasterChainController mc;
    ProjectHandler withController(&mc);

    const auto a = makeFolder("A");
    ASSERT_TRUE(withController.setWorkingProject(a).wasOk());
    EXPECT_EQ(mc.getWebViewRoot(), a);

    // A refused folder must not reach the controller, whose web views keep the root of the last
    // accepted project.
    EXPECT_TRUE(withController.setWorkingProject(base.getChildFile("none")).failed());
    EXPECT_EQ(mc.getWebViewRoot(), a);
}

/** A controller that is its own settings manager, as the plug-in processor is. */
struct ControllerWithSettings : public test::MasterChainController, public GlobalSettingManager
{
    // Runs in the constructor body, when both base classes are complete, so the object can hand
    // itself over as the controller.
    ControllerWithSettings() { initialiseSettingsData(this); }
};

TEST_F(ProjectHandlerTest, DefaultUserPresetComesFromTheProjectSettings)
{
    ControllerWithSettings mc;
    ProjectHandler withController(&mc);
    EXPECT_TRUE(withController.getDefaultUserPreset().isEmpty()) << "the default";

    auto* settings = mc.getSettingsObject();
    ASSERT_NE(settings, nullptr);
    // Loaded before the lookup, which expects the "ProjectSettings" branch and its
    // "DefaultUserPreset" entry in the tree.
    settings->loadProjectCategories();

    auto entry = settings->data.getChildWithName("ProjectSettings").getChildWithName("DefaultUserPreset");
    ASSERT_TRUE(entry.isValid());
    // Changes the value in memory without an undo manager and without saving, so the handler has
    // to read the live settings and not a file or an earlier copy.
    entry.setProperty("value", "Factory/Init", nullptr);

    EXPECT_EQ(withController.getDefaultUserPreset(), "Factory/Init");
}

//==============================================================================

TEST_F(ProjectHandlerTest, PoolCacheFileNames)
{
    const auto folder = makeFolder("Project");
    ASSERT_TRUE(handler.setWorkingProject(folder).wasOk());

    const auto cache = folder.getChildFile("PooledResources");
    EXPECT_EQ(handler.getPoolCacheFolder(), cache);

    struct Case
    {
        SD type;
        const char* fileName;
    };

    // A null name stands for a type without a cache file, for which the handler returns an empty
    // File. The last row passes the enum's end marker, which has to be handled like such a type.
    const std::vector<Case> cases = {
        {SD::AudioFiles, "AudioResources.dat"},
        {SD::Images, "ImageResources.dat"},
        {SD::SampleMaps, "SampleMaps.dat"},
        {SD::MidiFiles, "MidiFiles.dat"},
        {SD::Samples, nullptr},
        {SD::UserPresets, nullptr},
        {SD::AdditionalSourceCode, nullptr},
        {SD::DspNetworks, nullptr},
        {SD::numSubDirectories, nullptr},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(FileHandlerBase::getSubDirectoryName(c.type).toStdString());
        const auto expected = c.fileName != nullptr ? cache.getChildFile(c.fileName) : juce::File();
        EXPECT_EQ(handler.getPoolCacheFile(c.type), expected);
    }

    EXPECT_FALSE(cache.exists()) << "asking creates nothing";
}

// A map's ID has to be its path below SampleMaps without the extension, and its monoliths carry
// that ID with the slash turned into an underscore. "Strings/Violin.xml" with the ID "Violin"
// therefore becomes "Strings/Violin", and Violin.ch1 becomes Strings_Violin.ch1.
TEST_F(ProjectHandlerTest, IdUpdateRenamesSubFolderMapsAndTheirMonoliths)
{
    const auto folder = makeProject({{"Strings/Violin.xml", "Violin"}, {"Piano.xml", "Piano"}},
                                    {"Violin.ch1", "Violin.ch2", "Violins.ch1", "Piano.ch1"});
    const auto map = folder.getChildFile("SampleMaps/Strings/Violin.xml");
    const auto samples = folder.getChildFile("Samples");
    // The ID of this map is right already, so the file has to keep its exact text and not be
    // written again in another layout.
    const auto pianoText = folder.getChildFile("SampleMaps/Piano.xml").loadFileAsString();

    const auto r = handler.updateSampleMapIds(true);

    ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();
    EXPECT_TRUE(presenter.windows.empty()) << "silent";
    EXPECT_EQ(idOf(map), "Strings/Violin");
    EXPECT_EQ(folder.getChildFile("SampleMaps/Piano.xml").loadFileAsString(), pianoText);

    const auto xml = juce::parseXML(map);
    ASSERT_NE(xml, nullptr);
    // The ID is replaced inside the existing XML; the other attributes and the child element must
    // survive.
    EXPECT_EQ(xml->getIntAttribute("RRGroupAmount"), 1) << "the rest of the map is kept";
    EXPECT_EQ(xml->getNumChildElements(), 1);
    const auto text = map.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_FALSE(text.containsChar('\r'));

    EXPECT_EQ(samples.getChildFile("Strings_Violin.ch1").loadFileAsString(), "data Violin.ch1");
    EXPECT_EQ(samples.getChildFile("Strings_Violin.ch2").loadFileAsString(), "data Violin.ch2");
    EXPECT_FALSE(samples.getChildFile("Violin.ch1").exists());
    // "Violins" merely begins with the old ID, so the match has to cover the whole name before the
    // extension.
    EXPECT_TRUE(samples.getChildFile("Violins.ch1").existsAsFile());
    EXPECT_TRUE(samples.getChildFile("Piano.ch1").existsAsFile());

    EXPECT_TRUE(handler.getPoolCollection()->getSampleMapPool().areAllFilesLoaded())
        << "the sample-map pool is reloaded";

    // everything matches now: a second run changes nothing
    handler.getPoolCollection()->getSampleMapPool().clearData();
    ASSERT_TRUE(handler.updateSampleMapIds(true).wasOk());
    EXPECT_FALSE(handler.getPoolCollection()->getSampleMapPool().areAllFilesLoaded());
}

// The ID changes from "Brass_Horn" to "Brass/Horn", but the sample's new name equals its old one.
// The file must be left in place and not be reported as a name that is already taken.
TEST_F(ProjectHandlerTest, IdUpdateKeepsAMonolithThatHasItsNewNameAlready)
{
    // "Brass_Horn" and "Brass/Horn" give the same monolith name
    const auto folder = makeProject({{"Brass/Horn.xml", "Brass_Horn"}}, {"Brass_Horn.ch1"});

    const auto r = handler.updateSampleMapIds(true);

    ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();
    EXPECT_EQ(idOf(folder.getChildFile("SampleMaps/Brass/Horn.xml")), "Brass/Horn");
    EXPECT_EQ(folder.getChildFile("Samples/Brass_Horn.ch1").loadFileAsString(), "data Brass_Horn.ch1");
}

TEST_F(ProjectHandlerTest, IdUpdateFailuresLeaveTheMapAndSamplesAsTheyWere)
{
    struct Case
    {
        const char* name;
        juce::String mapPath, id;
        juce::StringArray samples;
        juce::String rawMap;
        juce::String error;
    };

    // In the last two rows the name without ".xml" consists of dots: "...xml" leaves ".." and
    // "..xml" leaves ".". As a target these mean the parent folder and the folder itself, so the
    // rename has to be refused. The {maps} and {samples} parts are filled in per case.
    const std::vector<Case> cases = {
        {"unparsable map", "Bad.xml", "", {}, "<samplemap ID=\"Bad\"", "The samplemap {maps}Bad.xml is corrupt"},
        {"map without ID", "NoId.xml", "", {}, {}, "The samplemap {maps}NoId.xml is corrupt"},
        {"renamed sample exists",
         "Strings/Violin.xml",
         "Violin",
         {"Violin.ch1", "Strings_Violin.ch1"},
         {},
         "The sample with the name {samples}Strings_Violin.ch1 already exists"},
        {"new name would be the parent folder",
         "...xml",
         "Violin",
         {"Violin"},
         {},
         "The sample {samples}Violin cannot be renamed to .."},
        {"new name would be the folder itself",
         "..xml",
         "Violin",
         {"Violin"},
         {},
         "The sample {samples}Violin cannot be renamed to ."},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto folder = makeProject({}, c.samples);
        const auto mapFolder = folder.getChildFile("SampleMaps");
        const auto map = mapFolder.getChildFile(c.mapPath);

        // Raw text is for the map that can't be parsed; writeMap() could not produce one.
        if (c.rawMap.isNotEmpty())
            ASSERT_TRUE(map.replaceWithText(c.rawMap));
        else
            writeMap(map, c.id, 2);

        // Compared after the call to show that the ID is not written when the samples can't be
        // renamed.
        const auto mapText = map.loadFileAsString();

        const auto r = handler.updateSampleMapIds(true);

        EXPECT_TRUE(r.failed());
        EXPECT_EQ(r.getErrorMessage(), c.error.replace("{maps}", mapFolder.getFullPathName() + "/")
                                           .replace("{samples}", folder.getFullPathName() + "/Samples/"));
        EXPECT_EQ(map.loadFileAsString(), mapText);

        // In the "already exists" case both files have to keep their own text, so neither one was
        // moved over the other.
        for (const auto& s : c.samples)
            EXPECT_EQ(folder.getChildFile("Samples").getChildFile(s).loadFileAsString(), "data " + s);

        // The 13 entries are the project's sub-folders, so this number has to change along with
        // the set of sub-directories. A sample moved to the parent folder would raise it.
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 13)
            << "nothing moved out of the samples folder";
        EXPECT_EQ(folder.getChildFile("Samples").getNumberOfChildFiles(juce::File::findFiles), c.samples.size());

        // The handler still points to this folder until the next makeProject() sets a new one with
        // another number.
        folder.deleteRecursively();
    }
}

//==============================================================================
// Dialogs: alert windows need a display.

class ProjectDialogTest : public ProjectHandlerTest
{
protected:
    // The skip returns before the base set-up, and gtest then leaves out the test body. TearDown()
    // still runs, so it has to cope with a base folder that was never created.
    void SetUp() override
    {
        if (!test::hasWindowDisplay())
            GTEST_SKIP() << test::noDisplayMessage();

        ProjectHandlerTest::SetUp();
    }
};

TEST_F(ProjectDialogTest, NewProjectInAFolderWithAtMostOneEntry)
{
    struct Case
    {
        const char* name;
        juce::StringArray entries;
    };

    // The entries are a small notation: no entry leaves the folder missing, "-" makes it without
    // contents, a trailing slash makes a sub-folder, and other names make a file.
    const std::vector<Case> cases = {
        {"missing", {}},
        {"empty", {"-"}},
        {"one hidden file", {".hidden"}},
        {"one folder", {"Stuff/"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto folder = base.getChildFile(juce::String(c.name).replaceCharacter(' ', '_'));

        for (const auto& e : c.entries)
        {
            folder.createDirectory();

            if (e.endsWithChar('/'))
                folder.getChildFile(e).createDirectory();
            else if (e != "-")
                folder.getChildFile(e).create();
        }

        ProjectHandler::createNewProject(folder);
        EXPECT_TRUE(hasAllSubFolders(folder));
    }

    // One existing entry is tolerated silently, so neither a message nor a chooser may have come
    // up in the cases above.
    EXPECT_TRUE(presenter.windows.empty());
    EXPECT_TRUE(presenter.choosers.empty());
}

TEST_F(ProjectDialogTest, NewProjectInAFullFolderAsksForAnother)
{
    // The folder and the hidden file make two entries, one more than is accepted, so hidden files
    // have to be counted.
    const auto full = makeFolder("Full", {"Stuff"});
    ASSERT_TRUE(full.getChildFile(".hidden").create());

    // cancelled: nothing is created
    ProjectHandler::createNewProject(full);
    // No file was chosen for the presenter yet, which stands for a cancelled chooser: the message
    // appears, the chooser opens once and the call ends.
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, "Directory already exists");
    EXPECT_EQ(presenter.windows[0].bodyText, "The directory is not empty. Try another one...");
    EXPECT_EQ(presenter.windows[0].iconType, 1);
    ASSERT_EQ(presenter.choosers.size(), 1u);
    EXPECT_EQ(presenter.choosers[0].kind, DialogPresenter::ChooserKind::Folder);
    EXPECT_EQ(presenter.choosers[0].title, "Create new project directory");
    EXPECT_FALSE(full.getChildFile("Scripts").exists());

    // another full one, then an empty one
    const auto alsoFull = makeFolder("AlsoFull", {"X", "Y"});
    const auto fresh = makeFolder("Fresh", {});
    int calls = 0;
    presenter.chosenFile = alsoFull;
    // The chooser first returns the second full folder, which brings up the message again. At that
    // second message the choice is switched to the empty folder, which ends the loop; without the
    // switch the question would come back without end.
    presenter.onWindow = [&](IconAlertWindow&)
    {
        if (++calls == 2)
            presenter.chosenFile = fresh;
        return 1;
    };

    ProjectHandler::createNewProject(full);
    // One message from the cancelled attempt plus two from this one.
    EXPECT_EQ(presenter.windows.size(), 3u);
    EXPECT_FALSE(full.getChildFile("Scripts").exists());
    EXPECT_FALSE(alsoFull.getChildFile("Scripts").exists());
    EXPECT_TRUE(hasAllSubFolders(fresh));
}

TEST_F(ProjectDialogTest, NewProjectOffTheMessageThreadNeverOpensTheChooser)
{
    const auto full = makeFolder("Full", {"X", "Y"});
    // A usable choice is waiting, so if the chooser were opened after all, the new project folders
    // would give it away.
    presenter.chosenFile = makeFolder("Fresh", {});

    std::thread worker([&] { ProjectHandler::createNewProject(full); });
    // Joined without pumping the message loop, so the call has to return without waiting for the
    // message thread.
    worker.join();

    // The message is shown later by the message thread; waiting for the counter comes before
    // reading the list of windows.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return presenter.numWindows.load() == 1; }));
    EXPECT_EQ(presenter.windows[0].title, "Directory already exists");
    EXPECT_TRUE(presenter.choosers.empty());
    EXPECT_FALSE(full.getChildFile("Scripts").exists());
    EXPECT_FALSE(presenter.chosenFile.getChildFile("Scripts").exists());
}

TEST_F(ProjectDialogTest, SampleMapCheckReportsTheFirstProblem)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<juce::String, juce::String>> maps;
        juce::StringArray samples;
        juce::String title, text;
        int icon;
    };

    // The second map ends in ".XML", so the search for maps must not depend on case. In the last
    // row the sample "Harp.ch1" exists, yet the ID lacks the "Sub/" part, and that is what gets
    // reported.
    const std::vector<Case> cases = {
        {"all there",
         {{"Piano.xml", "Piano"}, {"Sub/Harp.XML", "Sub/Harp"}},
         {"Piano.ch1", "Sub_Harp.ch1"},
         "All sample references are valid",
         "All sample maps have been scanned",
         0},
        {"no maps", {}, {}, "All sample references are valid", "All sample maps have been scanned", 0},
        {"monolith missing",
         {{"Piano.xml", "Piano"}},
         {},
         "Missing samples found",
         "The sample {samples}Piano.ch1 wasn't found.",
         3},
        {"sub-folder map ID is only its file name",
         {{"Sub/Harp.xml", "Harp"}},
         {"Harp.ch1"},
         "Mismatching SampleMap ID",
         "The SampleMap Harp.xml does not have the correct ID",
         3},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto folder = makeProject(c.maps, c.samples);
        // The presenter is shared by the cases, so earlier windows are dropped before counting.
        presenter.windows.clear();

        handler.checkAllSampleMaps();

        ASSERT_EQ(presenter.windows.size(), 1u);
        const auto samplesPath = folder.getChildFile("Samples").getFullPathName() + "/";
        EXPECT_EQ(presenter.windows[0].title, c.title);
        EXPECT_EQ(presenter.windows[0].bodyText, c.text.replace("{samples}", samplesPath));
        EXPECT_EQ(presenter.windows[0].iconType, c.icon);

        folder.deleteRecursively();
    }
}

TEST_F(ProjectDialogTest, SampleMapCheckStopsAtTheFirstWrongId)
{
    // Two wrong IDs must still give a single message. Which one comes first depends on the order
    // in which the folder is listed, so both names are accepted below.
    const auto folder = makeProject({{"A.xml", "Wrong"}, {"B.xml", "AlsoWrong"}, {"C.xml", "C"}}, {"C.ch1"});
    // The unparsable map must neither end the check nor be the problem that is reported, wherever
    // it comes in the order.
    ASSERT_TRUE(folder.getChildFile("SampleMaps/Broken.xml").replaceWithText("<samplemap ID="));

    handler.checkAllSampleMaps();

    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, "Mismatching SampleMap ID");
    EXPECT_TRUE(presenter.windows[0].bodyText == "The SampleMap A.xml does not have the correct ID" ||
                presenter.windows[0].bodyText == "The SampleMap B.xml does not have the correct ID")
        << presenter.windows[0].bodyText;
}

TEST_F(ProjectDialogTest, IdUpdateAsksUnlessSilent)
{
    const auto folder = makeProject({{"Strings/Violin.xml", "Violin"}}, {"Violin.ch1"});
    const auto map = folder.getChildFile("SampleMaps/Strings/Violin.xml");
    const auto samples = folder.getChildFile("Samples");

    // Declining is not an error: the call succeeds, and both the ID and the sample stay as they
    // are.
    presenter.answer = 0;
    ASSERT_TRUE(handler.updateSampleMapIds(false).wasOk());
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, "Mismatch detected");
    EXPECT_EQ(presenter.windows[0].iconType, 2);
    EXPECT_EQ(presenter.windows[0].bodyText,
              "Filename: \"Strings/Violin\", ID: \"Violin\"\nDo you want to update the ID and rename the monolith "
              "samples?");
    EXPECT_EQ(idOf(map), "Violin");
    EXPECT_TRUE(samples.getChildFile("Violin.ch1").existsAsFile());

    presenter.answer = 1;
    // Cleared so that index 0 is the question again and index 1 the notice about the one renamed
    // sample.
    presenter.windows.clear();
    ASSERT_TRUE(handler.updateSampleMapIds(false).wasOk());
    EXPECT_EQ(idOf(map), "Strings/Violin");
    ASSERT_EQ(presenter.windows.size(), 2u);
    EXPECT_EQ(presenter.windows[1].title, "Sample file renamed");
    EXPECT_EQ(presenter.windows[1].iconType, 0);
    EXPECT_EQ(presenter.windows[1].bodyText, "The sample with the name Violin.ch1 was renamed to Strings_Violin.ch1");
}

//==============================================================================

/** Records the embedded references the image pool is asked for. */
class RecordingImageProvider : public PoolBase::DataProvider
{
public:
    using DataProvider::DataProvider;

    juce::MemoryInputStream* createInputStreamForReference(const juce::String& reference) override
    {
        // Records the request and supplies no data, so the test needs no real image files.
        requested.add(reference);
        return nullptr;
    }

    juce::StringArray requested;
};

TEST_F(ProjectHandlerTest, KeyboardImagesAreLoadedWhenTheProjectHasThem)
{
    const auto folder = makeFolder("Project", allSubFolderNames());
    ASSERT_TRUE(handler.setWorkingProject(folder).wasOk());

    auto& pool = handler.getPoolCollection()->getImagePool();
    // The plain pointer is kept to read the requests; the test itself does not delete the
    // provider.
    auto* provider = new RecordingImageProvider(&pool);
    pool.setDataProvider(provider);

    handler.loadImagesFromProjectFolder();
    // The Images folder exists, but without "keyboard" below it the handler must not ask for a
    // single image.
    EXPECT_TRUE(provider->requested.isEmpty()) << "no keyboard folder";

    ASSERT_TRUE(folder.getChildFile("Images/keyboard").createDirectory());
    handler.loadImagesFromProjectFolder();

    juce::StringArray expected;

    // 12 pairs make 24 references, with "up" before "down" for each number. The arrays are
    // compared as a whole, so the order is checked too.
    for (int i = 0; i < 12; ++i)
    {
        expected.add("{PROJECT_FOLDER}keyboard/up_" + juce::String(i) + ".png");
        expected.add("{PROJECT_FOLDER}keyboard/down_" + juce::String(i) + ".png");
    }

    EXPECT_EQ(provider->requested, expected);

    // An empty file will do, as its presence on disk decides whether the reference is requested.
    ASSERT_TRUE(folder.getChildFile("Images/about.png").create());
    // Starts a new record, so the third call is expected to ask for the 24 keyboard images again,
    // followed by the about image as the 25th.
    provider->requested.clear();
    handler.loadImagesFromProjectFolder();
    expected.add("{PROJECT_FOLDER}about.png");
    EXPECT_EQ(provider->requested, expected);
}

} // namespace
} // namespace runa
