/*
 * Runs file and launch actions one at a time and checks their result, the values they store, the
 * lines they log and what they leave on disk. Each run builds a new dialog from JSON around an
 * action with the ID "a", attaches an event recorder to its state and performs the action
 * directly. The file operations work on real files, mostly in a folder made for the test, while
 * launching goes through replaceable platform handlers so that no program or browser starts.
 */
#include "dialogs/FileAction.h"

#include "core/platform/Platform.h"
#include "tests/ScopedConfigHome.h"
#include "tests/TemporaryFolder.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/dialogs/EventRecorder.h"

namespace runa::multipage::test
{

class FileActionTest : public DialogFixture
{
protected:
    void SetUp() override { folder.createDirectory(); }

    // The handlers are static and so outlive the test. The lambdas set by the launch test refer to
    // its local variables, so they are cleared here before a later test could call them.
    void TearDown() override
    {
        DialogFixture::TearDown();
        folder.deleteRecursively();
        Platform::setOpenHandler({});
        Platform::setRevealHandler({});
    }

    /** A page with one called action; its result after a run. */
    juce::Result runAction(const juce::String& json, const juce::String& globalState = "{}",
                           const juce::String& properties = R"({"Company": "Acme", "ProjectName": "Tool"})")
    {
        makeDialog(R"({"Properties": )" + properties + R"(, "Children": [{"Type": "List", "Children": [)" + json +
                       "]}]}",
                   globalState);
        // Attached after the dialog is built and before the action is performed, so the run itself
        // is recorded. A repeated call replaces the recorder, and the lines then belong to the
        // latest run.
        recorder = std::make_unique<EventRecorder>(*state);
        auto* a = find<factory::Action>("a");

        // The action is looked up by its ID, so JSON without "a" ends with this error text instead
        // of a null access.
        if (a == nullptr)
            return juce::Result::fail("no action");

        a->perform();
        // Read directly after perform(), which suits actions that finish within that call.
        return a->getLastResult();
    }

    juce::String path(const juce::String& name) const { return folder.getChildFile(name).getFullPathName(); }

    juce::File folder = runa::test::uniqueTempFolder("file_action");
    runa::test::ScopedConfigHome configHome;
    std::unique_ptr<EventRecorder> recorder;
};

TEST_F(FileActionTest, TheLinkFileLandsInTheProductFolderOnlyForPlainNames)
{
    const auto appData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    // The path is made of the application data folder, the Company and the ProjectName, which
    // runAction sets to "Acme" and "Tool" by default.
    const auto link = appData.getChildFile("Acme/Tool/LinkWindows");
    // The value stored under the ID "a" is what gets written into the link file; the Target
    // property selects the file.
    const auto writer = R"({"Type": "AppDataFileWriter", "ID": "a", "Target": "LinkFile"})";

    // An empty value is refused with an error and does not leave an empty link file behind.
    EXPECT_EQ(runAction(writer, R"({"a": ""})").getErrorMessage(), "No link file target");
    EXPECT_FALSE(link.exists());

    EXPECT_TRUE(runAction(writer, R"({"a": "/samples/$name", "name": "strings"})").wasOk());
    // The variable is replaced before writing: "/samples/$name" with the name "strings" gives
    // "/samples/strings".
    EXPECT_EQ(link.loadFileAsString(), "/samples/strings");
    EXPECT_TRUE(state->getWrittenFileList().contains(link.getFullPathName()));

    // Company and project name become folder names, so a parent reference, a name with a slash and
    // an empty name are each refused with the same error as an empty value.
    for (const auto* props :
         {R"({"Company": "..", "ProjectName": "Tool"})", R"({"Company": "Acme", "ProjectName": "a/b"})",
          R"({"Company": "", "ProjectName": "Tool"})"})
    {
        EXPECT_EQ(runAction(writer, R"({"a": "/x"})", props).getErrorMessage(), "No link file target") << props;
    }

    // An empty company would place "Tool" directly in the application data folder, and "a/b" would
    // create a folder "a" below "Acme".
    EXPECT_FALSE(appData.getChildFile("Tool").exists());
    EXPECT_FALSE(appData.getChildFile("Acme/a").exists());
}

TEST_F(FileActionTest, RelativeLocationsAreStoredOnceAndCheckedWhenRequired)
{
    const auto project =
        juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("Acme/Tool");
    const auto loader = R"({"Type": "RelativeFileLoader", "ID": "a", "SpecialLocation": "projectAppDataDirectory",
                            "RelativePath": "Samples"})";

    EXPECT_TRUE(runAction(loader).wasOk());
    // The relative path is appended to the product folder and stored as an absolute path.
    EXPECT_EQ(value("a").toString(), project.getChildFile("Samples").getFullPathName());

    // A value that is already there is kept, so running the loader again does not overwrite a
    // location chosen earlier.
    EXPECT_TRUE(runAction(loader, R"({"a": "/kept"})").wasOk());
    EXPECT_EQ(value("a").toString(), "/kept");

    EXPECT_EQ(runAction(R"({"Type": "RelativeFileLoader", "ID": "a", "SpecialLocation": "nowhere"})").getErrorMessage(),
              "Can't parse location type");

    const auto required = R"({"Type": "RelativeFileLoader", "ID": "a", "SpecialLocation": "tempDirectory",
                              "RelativePath": "no_such_child_here", "Required": true})";
    // Just the start is compared, because the message goes on and the temporary folder differs
    // between machines.
    EXPECT_TRUE(runAction(required).getErrorMessage().startsWith("Can't find "));

    EXPECT_EQ(factory::RelativeFileLoader::getLocationNames().size(), 18);
    EXPECT_TRUE(
        runAction(R"({"Type": "RelativeFileLoader", "ID": "a", "SpecialLocation": "globalApplicationsDirectory"})")
            .wasOk());
    EXPECT_EQ(value("a").toString(),
              juce::File::getSpecialLocation(juce::File::globalApplicationsDirectory).getFullPathName());
}

TEST_F(FileActionTest, FileOperationsReportThemselvesAndActOnlyWhenPerformed)
{
    folder.getChildFile("src.txt").replaceWithText("hello");
    folder.getChildFile("doc.json").replaceWithText(R"({"k": [1, 2]})");

    // An empty error means success, and a void stored value means that the row does not check a
    // stored result. The line is the complete log text expected for the run.
    struct Case
    {
        juce::String type, source, target;
        bool simulate;
        juce::String line, error;
        juce::var stored;
    };

    const auto src = path("src.txt");

    // The rows depend on their order. The simulated copy comes first and must leave copy.txt
    // absent; after the real copy in the second row that could no longer be seen. A missing file
    // is an error for MoveFile but a normal answer for CheckIfExists, which succeeds and stores
    // false. Loading and checking append their outcome to the log line.
    const Case cases[] = {
        {"CopyFile",
         src,
         path("copy.txt"),
         true,
         "SIMULATE File Action: CopyFile, Source: " + src + ", Target: " + path("copy.txt"),
         "",
         {}},
        {"CopyFile",
         src,
         path("copy.txt"),
         false,
         "PERFORM File Action: CopyFile, Source: " + src + ", Target: " + path("copy.txt"),
         "",
         {}},
        {"MoveFile",
         path("missing.txt"),
         path("moved.txt"),
         false,
         "PERFORM File Action: MoveFile, Source: " + path("missing.txt") + ", Target: " + path("moved.txt"),
         "Couldn't copy file",
         {}},
        {"CheckIfExists", src, "there", false,
         "PERFORM File Action: CheckIfExists, Source: " + src + ", Target: there - File exists", "", true},
        {"CheckIfExists", path("missing"), "there", false,
         "PERFORM File Action: CheckIfExists, Source: " + path("missing") + ", Target: there - File doesn't exist", "",
         false},
        {"LoadAsString", src, "text", false,
         "PERFORM File Action: LoadAsString, Source: " + src + ", Target: text - hello", "", "hello"},
        {"LoadAsObject", path("doc.json"), "obj", false,
         "PERFORM File Action: LoadAsObject, Source: " + path("doc.json") + ", Target: obj - {\"k\": [1, 2]}", "",
         juce::JSON::parse(R"({"k": [1, 2]})")},
        {"WriteString",
         "line",
         path("w.txt"),
         false,
         "PERFORM File Action: WriteString, Source: line, Target: " + path("w.txt"),
         "",
         {}},
        {"WriteObject",
         "say \"hi\"",
         path("o.txt"),
         false,
         "PERFORM File Action: WriteObject, Source: say \"hi\", Target: " + path("o.txt"),
         "",
         {}},
        {"WriteString",
         "line",
         "relative.txt",
         false,
         "PERFORM File Action: WriteString, Source: line, Target: relative.txt",
         "Couldn't write file",
         {}},
    };

    for (const auto& c : cases)
    {
        // Built as an object instead of pasted text, so quotes in a source such as say "hi" are
        // escaped by the JSON writer. The var made from the pointer below takes over ownership.
        auto* o = new juce::DynamicObject();
        o->setProperty("Type", "FileAction");
        o->setProperty("ID", "a");
        o->setProperty("EventTrigger", "OnCall");
        o->setProperty("ActionType", c.type);
        o->setProperty("Source", c.source);
        o->setProperty("Target", c.target);
        o->setProperty("SimulateFileAction", c.simulate);

        const auto r = runAction(juce::JSON::toString(juce::var(o)));
        EXPECT_EQ(r.getErrorMessage(), c.error) << c.type;
        // The line is expected for failing rows as well, so an action reports itself whether or
        // not it succeeds.
        EXPECT_TRUE(recorder->texts(MessageType::ActionEvent).contains(c.line)) << c.line << "\n"
                                                                                << recorder->all().joinIntoString("\n");

        if (!c.stored.isVoid())
        {
            // Compared as JSON text because two vars holding separately parsed objects are not
            // equal, even with the same contents.
            EXPECT_EQ(juce::JSON::toString(value(c.target), true), juce::JSON::toString(c.stored, true)) << c.type;
        }

        if (c.type == "CopyFile")
        {
            // The copy exists exactly when the row was not simulated: absent after the first row,
            // present after the second.
            EXPECT_EQ(folder.getChildFile("copy.txt").existsAsFile(), !c.simulate);
        }
    }

    EXPECT_EQ(folder.getChildFile("w.txt").loadFileAsString(), "line");
    // WriteObject stores the string as JSON, so it gains outer quotes and escaped inner ones.
    // WriteString above writes the bare text.
    EXPECT_EQ(folder.getChildFile("o.txt").loadFileAsString(), "\"say \\\"hi\\\"\"");
    // The relative target was refused, so nothing was written into the working directory either.
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("relative.txt").exists());
}

TEST_F(FileActionTest, DeletingNeverTakesARootOrASystemFolder)
{
    folder.getChildFile("sub/inner.txt").create();

    // the temporary folder as this process has it: a literal "/tmp" would go
    // when TMPDIR names another one
    const auto temporary = juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName();

    // With dir empty, "$dir/" resolves to "/", so an unset variable in front of a slash would aim
    // at the root. These targets are really passed to DeleteFile: the refusal inside the action is
    // what keeps the folders, so take care when changing it or this list.
    for (const auto& target : juce::StringArray{"$dir/", "$HOME", "~", "/", temporary})
    {
        const auto json = R"({"Type": "FileAction", "ID": "a", "EventTrigger": "OnCall", "ActionType": "DeleteFile",
                              "Target": ")" +
                          target + "\"}";
        // A refused target still counts as success, so the result doesn't tell a refusal from a
        // deletion.
        EXPECT_TRUE(
            runAction(json, R"({"dir": "", "HOME": ")" +
                                juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName() + "\"}")
                .wasOk());
    }

    EXPECT_TRUE(juce::File::getSpecialLocation(juce::File::userHomeDirectory).isDirectory());
    EXPECT_TRUE(juce::File::getSpecialLocation(juce::File::tempDirectory).isDirectory());

    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);

    // asked only, never deleted: system folders and folders that hold a special one
    for (const auto& f : {juce::File("/"), home, temp, juce::File("/tmp"), juce::File("/usr"), juce::File("/home"),
                          juce::File("/etc"), home.getParentDirectory(), temp.getParentDirectory()})
        EXPECT_TRUE(factory::FileAction::isProtectedFolder(f)) << f.getFullPathName();

    // Lying inside the temporary folder does not protect a folder; being that folder or holding it
    // does.
    EXPECT_FALSE(factory::FileAction::isProtectedFolder(folder.getChildFile("sub")));

    EXPECT_TRUE(runAction(R"({"Type": "FileAction", "ID": "a", "EventTrigger": "OnCall", "ActionType": "DeleteFile",
                              "Target": ")" +
                          path("sub") + "\"}")
                    .wasOk());
    // The folder held a file, so the deletion takes the contents along.
    EXPECT_FALSE(folder.getChildFile("sub").exists());
}

TEST_F(FileActionTest, LaunchOpensAddressesRevealsFoldersAndStartsFiles)
{
    juce::StringArray opened;
    // Notes the target and its arguments as "target|args" and reports success. The arguments are
    // joined with commas, which would reveal a text split into several.
    Platform::setOpenHandler(
        [&](const juce::String& target, const juce::StringArray& args)
        {
            opened.add(target + "|" + args.joinIntoString(","));
            return true;
        });
    juce::File revealed;
    Platform::setRevealHandler(
        [&](const juce::File& f)
        {
            revealed = f;
            return true;
        });

    const auto program = folder.getChildFile("run.sh");
    // The file has to exist, because Launch reports an error for a path that leads nowhere.
    program.replaceWithText("#!/bin/sh\n");

    struct Case
    {
        juce::String text, args, error, opened;
    };

    // The address has its variable resolved, "$page" becoming "help". The arguments are trimmed at
    // both ends and passed on as one string, so " --quiet now " arrives as "--quiet now". Text
    // that is neither an address nor a path does nothing and gives no error, and a folder goes to
    // the reveal handler, which leaves the opened list empty.
    const Case cases[] = {
        {"https://example.org/$page", "", "", "https://example.org/help|"},
        {program.getFullPathName(), " --quiet now ", "", program.getFullPathName() + "|--quiet now"},
        {program.getFullPathName(), "", "", program.getFullPathName() + "|"},
        {path("missing"), "", "The file does not exist", ""},
        {"not a path", "", "", ""},
        {folder.getFullPathName(), "", "", ""},
    };

    for (const auto& c : cases)
    {
        opened.clear();
        auto* o = new juce::DynamicObject();
        o->setProperty("Type", "Launch");
        o->setProperty("ID", "a");
        o->setProperty("EventTrigger", "OnCall");
        o->setProperty("Text", c.text);
        o->setProperty("Args", c.args);

        EXPECT_EQ(runAction(juce::JSON::toString(juce::var(o)), R"({"page": "help"})").getErrorMessage(), c.error)
            << c.text;
        // Joining the entries also catches a target that was opened twice, since the text would
        // then contain a semicolon.
        EXPECT_EQ(opened.joinIntoString(";"), c.opened) << c.text;
    }

    // Set by the folder row, which runs last.
    EXPECT_EQ(revealed, folder);
}

} // namespace runa::multipage::test
