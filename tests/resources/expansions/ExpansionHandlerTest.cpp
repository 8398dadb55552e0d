/*
 * Drives a real expansion handler over folders and packages written to disk, and checks its lists,
 * its return values and what it tells a recording listener. A scan turns each folder with an info
 * file into an expansion through the creation function, and the handler then keeps it as listed,
 * failed or unloaded. An installation extracts a package first and changes the lists afterwards on
 * the message thread. Many notifications wait for the message loop, so a test runs the loop before
 * it counts them and resets the listener before the next step. The fixture shares one default
 * folder on disk between the tests, which is why it is deleted around each of them.
 */
#include "resources/expansions/ExpansionHandler.h"

#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"
#include "tests/TemporaryFolder.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/resources/expansions/ExpansionTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace runa
{
namespace
{

/** A controller and a handler whose expansions folder is the default one,
    emptied before and after each test. */
class ExpansionHandlerTest : public ::testing::Test
{
protected:
    // The default folder goes before the handler is made, so that nothing left on disk by an
    // earlier run, such as a redirect file, can steer this one.
    void SetUp() override
    {
        defaultFolder().deleteRecursively();
        outside = test::uniqueTempFolder("expansionHandler");
        outside.createDirectory();

        // The controller must exist first, because the handler is built with a plain pointer to
        // it.
        mc = std::make_unique<MainController>();
        makeHandler();
    }

    void TearDown() override
    {
        // Some tests end with the handler already destroyed, so a null pointer is normal here.
        if (handler != nullptr)
            handler->removeListener(&listener);

        // The handler goes before the controller it points to. The loop then runs briefly, so that
        // messages still queued are handled before the folders disappear.
        handler.reset();
        mc.reset();
        test::runMessageLoop(5);
        defaultFolder().deleteRecursively();
        outside.deleteRecursively();
    }

    // The folder that is used when no redirect applies. It is worked out without the handler, so
    // it can be deleted before one exists and after it is gone.
    static juce::File defaultFolder() { return FrontendHandler::getAppDataDirectory().getChildFile("Expansions"); }

    void makeHandler()
    {
        // The redirect test calls this again for each case, so the listener leaves the old handler
        // before it is replaced. The new handler is constructed before the assignment deletes the
        // old one, so for a moment both exist.
        if (handler != nullptr)
            handler->removeListener(&listener);

        handler = std::make_unique<ExpansionHandler>(mc.get());
        handler->addListener(&listener);
    }

    // Without a creation function a scan adds nothing, so nearly every test calls this first. The
    // function belongs to one handler and has to be set again after makeHandler().
    void useFileBasedExpansions()
    {
        auto* controller = mc.get();
        // The lambda holds the controller pointer by value and nothing of the fixture. The handler
        // takes over the expansions it returns and deletes them.
        handler->setCreateFunction([controller](const juce::File& f) { return new Expansion(controller, f); });
    }

    juce::File folder() { return handler->getExpansionFolder(); }

    // Gives the names in the handler's own order, so a comparison checks the sorting as well as
    // the content. An answer that is no array gives an empty list.
    juce::StringArray listedNames() const
    {
        juce::StringArray names;

        const auto value = handler->getExpansionNames();

        if (auto* a = value.getArray())
            for (const auto& v : *a)
                names.add(v.toString());

        return names;
    }

    /** Scans and flushes the messages, then forgets them. */
    void scanAndSettle()
    {
        // A scan on the message thread tells its list change at once, and other changes may still
        // be queued. Running the loop before the reset makes later counts cover only what the test
        // itself does.
        handler->scanExpansionFolder();
        test::runMessageLoop();
        listener.reset();
    }

    // Members are destroyed in reverse order, so the listener would end before the handler.
    // TearDown() therefore takes both down by hand.
    std::unique_ptr<MainController> mc;
    std::unique_ptr<ExpansionHandler> handler;
    test::RecordingExpansionListener listener;
    juce::File outside;
};

TEST_F(ExpansionHandlerTest, StartsEnabledWithAllKindsAllowedAndNothingListed)
{
    EXPECT_TRUE(handler->isEnabled());
    EXPECT_EQ(handler->getAllowedExpansionTypes(), juce::Array<int>({0, 1, 2}));
    EXPECT_EQ(handler->getNumExpansions(), 0);
    EXPECT_EQ(handler->getCurrentExpansion(), nullptr);
    EXPECT_EQ(folder(), defaultFolder());
    EXPECT_TRUE(folder().isDirectory());
}

TEST_F(ExpansionHandlerTest, DisabledModeAddsNothingEvenWithExpansionFolders)
{
    test::makeExpansionFolder(folder(), "One", "One");
    test::makeExpansionFolder(folder(), "Two", "Two");

    // no creation function at all
    EXPECT_FALSE(handler->scanExpansionFolder());
    // The folders on disk are valid expansions, so the zero comes from the lack of a creation
    // function alone.
    EXPECT_EQ(handler->getNumExpansions(), 0);

    // the disabled mode's creation function
    handler->setCreateFunction([](const juce::File&) -> Expansion* { return nullptr; });
    handler->setEnabled(false);

    EXPECT_FALSE(handler->scanExpansionFolder());
    EXPECT_EQ(handler->getNumExpansions(), 0);
    // A null from the creation function counts as no expansion at all, not as a failed one, so the
    // failed list stays empty too.
    EXPECT_EQ(handler->getNumUninitialisedExpansions(), 0);
    EXPECT_EQ(handler->getExpansionForWildcardReference("{EXP::One}a.png"), nullptr);

    // a disabled handler answers no expansions even when some were made
    useFileBasedExpansions();
    EXPECT_TRUE(handler->scanExpansionFolder());
    // The return value above tells that the scan made expansions, while the count answers zero as
    // long as the handler is disabled. The two must not be taken for one another.
    EXPECT_EQ(handler->getNumExpansions(), 0);
    EXPECT_EQ(handler->getExpansionForWildcardReference("{EXP::One}a.png"), nullptr);
}

TEST_F(ExpansionHandlerTest, FolderWithoutInfoFileBecomesAnExpansionOnceItHasOne)
{
    useFileBasedExpansions();

    const auto plain = folder().getChildFile("Plain");
    // A subfolder with a familiar name is not enough. Only the info file written further down
    // makes the scan accept the folder.
    plain.getChildFile("Images").createDirectory();

    EXPECT_FALSE(handler->scanExpansionFolder());
    EXPECT_EQ(handler->getNumExpansions(), 0);

    test::writeInfoFile(plain, "<ExpansionInfo Name=\"Plain\"/>");

    EXPECT_TRUE(handler->scanExpansionFolder());
    ASSERT_EQ(handler->getNumExpansions(), 1);
    EXPECT_EQ(handler->getExpansion(0)->getRootFolder(), plain);
    EXPECT_EQ(handler->getExpansionForRootFolder(plain), handler->getExpansion(0));

    // on the message thread the list change is told at once
    EXPECT_EQ(listener.numListChanges, 1);

    // a known folder is not added again
    EXPECT_FALSE(handler->scanExpansionFolder());
    EXPECT_EQ(handler->getNumExpansions(), 1);
}

TEST_F(ExpansionHandlerTest, ListIsSortedByNameWithUpperCaseFirst)
{
    useFileBasedExpansions();

    // folder order on disk is the reverse of the name order
    test::makeExpansionFolder(folder(), "1", "beta");
    test::makeExpansionFolder(folder(), "2", "Beta");
    test::makeExpansionFolder(folder(), "3", "Zed");
    test::makeExpansionFolder(folder(), "4", "Alpha");

    EXPECT_TRUE(handler->scanExpansionFolder());
    // The order compares character codes: 'Z' is 90 and 'b' is 98, so "Zed" comes before "beta",
    // and "Beta" is an entry of its own beside "beta".
    EXPECT_EQ(listedNames(), juce::StringArray({"Alpha", "Beta", "Zed", "beta"}));

    EXPECT_EQ(handler->getExpansionFromName("Beta"), handler->getExpansion(1));
    // The lookup by name is case sensitive, in line with a list that can hold both "Beta" and
    // "beta".
    EXPECT_EQ(handler->getExpansionFromName("BETA"), nullptr);
    // Four entries have the indexes 0 to 3. An index on either side of that range answers null
    // instead of failing.
    EXPECT_EQ(handler->getExpansion(4), nullptr);
    EXPECT_EQ(handler->getExpansion(-1), nullptr);
}

TEST_F(ExpansionHandlerTest, DisallowedKindsMoveToTheFailedListAndBackSorted)
{
    useFileBasedExpansions();
    test::makeExpansionFolder(folder(), "b", "Beta");
    test::makeExpansionFolder(folder(), "a", "Alpha");
    scanAndSettle();

    // Alpha is made current so that the change of kinds has to clear it as well. The loop then
    // delivers this change before the counting starts.
    ASSERT_TRUE(handler->setCurrentExpansion("Alpha"));
    test::runMessageLoop();
    listener.reset();

    // Both expansions are file based and that kind is no longer allowed, so both move. The result
    // is true because something moved.
    EXPECT_TRUE(handler->setAllowedExpansionTypes({2}));

    EXPECT_EQ(handler->getNumExpansions(), 0);
    ASSERT_EQ(handler->getNumUninitialisedExpansions(), 2);
    EXPECT_EQ(handler->getCurrentExpansion(), nullptr);

    // The order within the failed list is not part of the check, so both entries are asked for the
    // same error.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(handler->getInitialisationError(handler->getUninitialisedExpansion(i)),
                  juce::String("Trying to load a FileBased expansion"));

    EXPECT_TRUE(listener.messages.contains("Trying to load a FileBased expansion"));
    EXPECT_FALSE(listener.criticalFlags.contains(true));

    // Two expansions moved and the current one was cleared, yet the listener hears a single list
    // change.
    test::runMessageLoop();
    EXPECT_EQ(listener.numListChanges, 1);
    EXPECT_EQ(listener.lastCurrent, nullptr);

    // scanning again retries the failed folders without holding them twice
    EXPECT_FALSE(handler->scanExpansionFolder());
    // The failed folders were tried again, and the new attempts replaced the old ones: the count
    // stays 2 and does not become 4.
    EXPECT_EQ(handler->getNumUninitialisedExpansions(), 2);

    listener.reset();
    // Allowing the kind again moves the failed expansions back without a new scan, and they return
    // to their sorted places rather than to the end.
    EXPECT_TRUE(handler->setAllowedExpansionTypes({0, 1, 2}));

    EXPECT_EQ(listedNames(), juce::StringArray({"Alpha", "Beta"}));
    EXPECT_EQ(handler->getNumUninitialisedExpansions(), 0);
    EXPECT_EQ(handler->getInitialisationError(handler->getExpansion(0)), juce::String());

    test::runMessageLoop();
    EXPECT_EQ(listener.numListChanges, 1);

    // nothing to move: nothing changes
    EXPECT_FALSE(handler->reinitialiseExpansions());
}

TEST_F(ExpansionHandlerTest, CurrentExpansionByName)
{
    useFileBasedExpansions();
    test::makeExpansionFolder(folder(), "a", "Alpha");
    test::makeExpansionFolder(folder(), "b", "Beta");
    scanAndSettle();

    // a known name: current, told asynchronously
    EXPECT_TRUE(handler->setCurrentExpansion("Beta"));
    EXPECT_EQ(handler->getCurrentExpansion(), handler->getExpansionFromName("Beta"));
    EXPECT_TRUE(handler->hasCurrentExpansion());
    // The getter already answers the new expansion, but the listener hears of it only when the
    // message loop runs.
    EXPECT_EQ(listener.numCurrentChanges, 0);
    test::runMessageLoop();
    EXPECT_EQ(listener.numCurrentChanges, 1);
    EXPECT_EQ(listener.lastCurrent, handler->getExpansionFromName("Beta"));

    // an unknown name clears it silently
    listener.reset();
    // A false result does not mean that the old state was kept: Beta was current before this call
    // and is not afterwards.
    EXPECT_FALSE(handler->setCurrentExpansion("Nope"));
    EXPECT_EQ(handler->getCurrentExpansion(), nullptr);
    test::runMessageLoop();
    EXPECT_EQ(listener.numCurrentChanges + listener.numListChanges, 0);

    // the empty name clears a current one and tells it
    ASSERT_TRUE(handler->setCurrentExpansion("Alpha"));
    // Alpha's own change has to be delivered before the reset, or it would be counted along with
    // the clearing that follows.
    test::runMessageLoop();
    listener.reset();

    EXPECT_TRUE(handler->setCurrentExpansion(""));
    EXPECT_EQ(handler->getCurrentExpansion(), nullptr);
    test::runMessageLoop();
    EXPECT_EQ(listener.numCurrentChanges, 1);
    EXPECT_EQ(listener.lastCurrent, nullptr);

    // with nothing current the empty name finds nothing
    EXPECT_FALSE(handler->setCurrentExpansion(""));

    // only listed expansions become current
    Expansion stranger(mc.get(), outside);
    // This expansion is built by the test on a folder outside and was never listed. Nothing was
    // current before, so the null afterwards shows that the handler refused it.
    handler->setCurrentExpansion(&stranger, juce::sendNotificationSync);
    EXPECT_EQ(handler->getCurrentExpansion(), nullptr);
}

TEST_F(ExpansionHandlerTest, UpgradeMessageOnlyForNewerFrameworkVersions)
{
    struct Case
    {
        const char* version;
        bool reports;
    };

    const Case cases[] = {
        {"4.1.1", true},   {"4.2.0", true},   {"5.0.0", true}, {"v4.1.1", true},   {"4.1.0", false}, {"4.0.9", false},
        {"v4.1.0", false}, {"V4.1.0", false}, {"4.1", false},  {"4.1.1.1", false}, {"", false},      {"3.9.9", false},
    };

    // The texts further down contain this version literally. If the framework version changes, the
    // test stops here with a clear reason and the literals need to be adapted.
    ASSERT_EQ(getFrameworkVersion(), juce::String("4.1.0"));

    for (const auto& c : cases)
    {
        const auto message = ExpansionHandler::getVersionUpgradeMessage("Strings", c.version, "4.1.0");
        EXPECT_EQ(message.isNotEmpty(), c.reports) << c.version;
    }

    // through making an expansion current
    useFileBasedExpansions();
    test::makeExpansionFolder(folder(), "new", "Newer", " RunaVersion=\"4.1.1\"");
    test::makeExpansionFolder(folder(), "same", "Same", " RunaVersion=\"4.1.0\"");
    // Settling drops whatever the scan itself reported, so the messages checked below come from
    // making an expansion current.
    scanAndSettle();

    ASSERT_TRUE(handler->setCurrentExpansion("Same"));
    EXPECT_TRUE(listener.messages.isEmpty());

    ASSERT_TRUE(handler->setCurrentExpansion("Newer"));
    // The message is there without running the loop: it is reported during the call, unlike the
    // change of the current expansion.
    ASSERT_EQ(listener.messages.size(), 1);
    EXPECT_EQ(listener.messages[0],
              juce::String("The expansion Newer was made with RUNA version 4.1.1 but the player was compiled with "
                           "the RUNA version 4.1.0. Please upgrade the player to ensure full compatibility."));
    // A newer version is a warning only, so it is not flagged as critical.
    EXPECT_FALSE(listener.criticalFlags[0]);

    // it still loads
    EXPECT_EQ(handler->getCurrentExpansion(), handler->getExpansionFromName("Newer"));
}

TEST_F(ExpansionHandlerTest, ExpansionsFolderRedirectIsFollowedOnlyForAbsolutePaths)
{
    const auto other = outside.getChildFile("OtherExpansions");
    test::makeExpansionFolder(other, "Far", "Far");
    // Each folder holds one expansion with a name of its own. The listed name therefore proves
    // which folder was really scanned, beyond the path the handler reports.
    test::makeExpansionFolder(defaultFolder(), "Near", "Near");

    struct Case
    {
        juce::String linkText;
        bool followed;
    };

    // The link is followed for an absolute path, also with a line break at its end. Relative
    // paths, a wildcard and empty text leave the default folder in use.
    const Case cases[] = {
        {other.getFullPathName(), true}, {other.getFullPathName() + "\n", true}, {"OtherExpansions", false},
        {"../OtherExpansions", false},   {"{GLOBAL_SAMPLE_FOLDER}", false},      {"", false},
    };

    for (const auto& c : cases)
    {
        defaultFolder().createDirectory();
        // The explicit line ending keeps the "\n" of the second case as it is, where JUCE would
        // write "\r\n" by default.
        defaultFolder().getChildFile("LinkWindows").replaceWithText(c.linkText, false, false, "\n");

        // A fresh handler for each case starts without the folder or the list of the case before.
        // It also starts without a creation function, hence the call that follows.
        makeHandler();
        useFileBasedExpansions();

        EXPECT_EQ(folder(), c.followed ? other : defaultFolder()) << c.linkText;
        EXPECT_TRUE(handler->scanExpansionFolder()) << c.linkText;
        EXPECT_EQ(listedNames(), juce::StringArray(c.followed ? "Far" : "Near")) << c.linkText;
    }
}

TEST_F(ExpansionHandlerTest, PackageTargetMustBeOnePlainFolderName)
{
    struct Case
    {
        juce::String metadata;
        bool accepted;
    };

    // Building the text through the JSON writer escapes quotes, backslashes and line breaks, so
    // each name reaches the handler exactly as written in the table. The var holds the object by
    // reference count and frees it.
    const auto named = [](const juce::String& name)
    {
        auto* obj = new juce::DynamicObject();
        obj->setProperty("RxiName", name);
        return juce::JSON::toString(juce::var(obj));
    };

    // An accepted name must give a direct child of the expansions folder. ".." would climb out of
    // it, "a/b" would nest deeper, and JUCE's getChildFile() takes a path that starts with "/" or
    // "~" as absolute on Unix systems. The nested case has a good name, but its brackets never
    // close, so the metadata as a whole is refused.
    const Case cases[] = {
        {named("Strings"), true},
        {named("My Strings 2"), true},
        {named("../x"), false},
        {named("/abs"), false},
        {named("a/b"), false},
        {named("a\\b"), false},
        {named(".."), false},
        {named("."), false},
        {named(". ."), false},
        {named("C:\\x"), false},
        {named("C:"), false},
        {named("~"), false},
        {named("~user"), false},
        {named("line\nbreak"), false},
        {named(""), false},
        {"{}", false},
        {"{\"Name\": \"Strings\"}", false},
        {"not json", false},
        // nesting that once ended the stack
        {"{\"RxiName\": \"Strings\", \"x\": " + juce::String::repeatedString("[", 500000) + "}", false},
    };

    useFileBasedExpansions();
    int index = 0;

    for (const auto& c : cases)
    {
        // Each case gets a folder of its own, pkg0, pkg1 and so on, so no package is written over
        // another.
        const auto package = outside.getChildFile("pkg" + juce::String(index++)).getChildFile("package.rr1");
        test::writePackage(package, c.metadata);

        const auto target = handler->getTargetFolderForPackage(package);

        if (c.accepted)
        {
            // Checking the parent covers both rules at once: the target lies inside the expansions
            // folder and only one level deep.
            EXPECT_EQ(target.getParentDirectory(), folder()) << c.metadata;
        }
        else
        {
            // An empty File is the sign for a refused package.
            EXPECT_EQ(target, juce::File()) << c.metadata;

            // The installation has to refuse the same names as the lookup, and before it tells any
            // listener that it started.
            listener.reset();
            EXPECT_FALSE(handler->installExpansionFromPackage(package, outside.getChildFile("samples"))) << c.metadata;
            EXPECT_EQ(listener.numInstallsStarted, 0) << c.metadata;
        }
    }

    // a file that is no package names nothing
    const auto noPackage = outside.getChildFile("nothing.rr1");
    // The text is valid metadata, but it stands alone in the file without the archive around it.
    noPackage.replaceWithText("{\"RxiName\": \"Strings\"}");
    EXPECT_EQ(handler->getTargetFolderForPackage(noPackage), juce::File());
    EXPECT_EQ(handler->getTargetFolderForPackage(outside.getChildFile("missing.rr1")), juce::File());

    // nothing reached outside the expansions folder
    EXPECT_FALSE(folder().getSiblingFile("x").exists());
    EXPECT_FALSE(juce::File("/abs").exists());
}

TEST_F(ExpansionHandlerTest, InstallingAPackageMakesAnIntermediateExpansion)
{
    useFileBasedExpansions();

    const auto package = outside.getChildFile("pkg").getChildFile("Strings.rr1");
    test::writePackage(package, "{\"RxiName\": \"Strings\"}", "<ExpansionInfo Name=\"Strings\"/>");

    const auto samples = outside.getChildFile("StringSamples");

    // This runs on the message thread, so extraction and the work that follows both finish inside
    // the call. The checks below need no message loop.
    ASSERT_TRUE(handler->installExpansionFromPackage(package, samples));

    // without a running engine the job runs at once
    const auto target = folder().getChildFile("Strings");
    EXPECT_EQ(listener.numInstallsStarted, 1);
    EXPECT_EQ(listener.startedTarget, target);
    EXPECT_EQ(listener.startedSamples, samples);

    EXPECT_TRUE(target.getChildFile("info.rxi").existsAsFile());
    // The header is extracted as header.dat into the samples folder and becomes the expansion's
    // info.rxi at the end, so no copy may stay behind here.
    EXPECT_FALSE(samples.getChildFile("header.dat").exists());
    EXPECT_EQ(Expansion::getExpansionTypeFromFolder(target), Expansion::Intermediate);

    // the samples live elsewhere: the expansion's folder points there
    const auto link = target.getChildFile("Samples/LinkWindows");
    ASSERT_TRUE(link.existsAsFile());
    EXPECT_EQ(link.loadFileAsString().trim(), samples.getFullPathName());

    ASSERT_EQ(listener.numInstallsFinished, 1);
    ASSERT_NE(listener.installed, nullptr);
    // The listener gets the very object the handler lists, not a second one made for the same
    // folder.
    EXPECT_EQ(listener.installed, handler->getExpansionForRootFolder(target));
    EXPECT_EQ(listener.installed->getName(), juce::String("Strings"));
}

TEST_F(ExpansionHandlerTest, PackageMonolithsAreEncodedWithTheFullDynamicsChoice)
{
    useFileBasedExpansions();

    // a quiet note: with full dynamics its chunks get gain shifts
    juce::AudioBuffer<float> quiet(1, 4096);

    // The peak of 0.002 is close to 1/512, so the signal sits about nine halvings below full
    // scale. That leaves room for a gain shift, which a loud signal would not have.
    for (int i = 0; i < quiet.getNumSamples(); ++i)
        quiet.setSample(0, i, 0.002f * std::sin(static_cast<float>(i) * 0.01f));

    const auto package = outside.getChildFile("pkg").getChildFile("Strings.rr1");
    package.getParentDirectory().createDirectory();
    test::ArchiveBuilder archive;
    archive.metadata("{\"RxiName\": \"Strings\"}")
        .header("<ExpansionInfo Name=\"Strings\"/>")
        .monolith("Strings.ch1", "2000-01-01T00:00:00Z", test::makeFlac(quiet, 44100.0, 24))
        .end();
    ASSERT_TRUE(archive.writeTo(package));

    // The run without full dynamics comes first. The second install then replaces an existing
    // monolith, so a file left as it was would fail the check.
    for (bool fullDynamics : {false, true})
    {
        // the samples stay inside the expansion, replaced by the second install
        SCOPED_TRACE(fullDynamics);
        // The choice is kept in the handler and used while the monolith is encoded, so it has to
        // be set before the installation starts.
        handler->setInstallFullDynamics(fullDynamics);
        ASSERT_TRUE(handler->installExpansionFromPackage(package, {}));

        // The stream lives for one pass of the loop only, so the file is closed again before the
        // next install replaces it.
        juce::FileInputStream in(folder().getChildFile("Strings/Samples/Strings.ch1"));
        ASSERT_TRUE(in.openedOk());
        rlac::RlacFileHeader header;
        header.read(in);
        ASSERT_TRUE(header.valid);
        // Reading the header leaves the stream right behind it, where the gain bytes of the audio
        // data begin. The first one is zero without full dynamics and non-zero with it.
        uint8_t gains[4] = {};
        in.read(gains, 4);
        EXPECT_EQ(gains[0] != 0, fullDynamics);
    }
}

TEST_F(ExpansionHandlerTest, PackageWithoutHeaderReportsTheMetadataFailure)
{
    useFileBasedExpansions();

    const auto package = outside.getChildFile("pkg").getChildFile("NoHeader.rr1");
    test::writePackage(package, "{\"RxiName\": \"NoHeader\"}");

    // True means that the installation was started, not that it succeeded. The failure shows only
    // in the message and in the null handed to installFinished().
    ASSERT_TRUE(handler->installExpansionFromPackage(package, {}));

    EXPECT_TRUE(listener.messages.contains("Can't override expansion metadata file"));
    EXPECT_EQ(listener.numInstallsFinished, 1);
    EXPECT_EQ(listener.installed, nullptr);

    // samples stayed inside the expansion: no redirect
    EXPECT_TRUE(folder().getChildFile("NoHeader/Samples").isDirectory());
    EXPECT_FALSE(folder().getChildFile("NoHeader/Samples/LinkWindows").exists());
}

TEST_F(ExpansionHandlerTest, AnInstallationWhoseHandlerIsGoneEndsWithNothing)
{
    useFileBasedExpansions();

    const auto package = outside.getChildFile("pkg").getChildFile("Strings.rr1");
    test::writePackage(package, "{\"RxiName\": \"Strings\"}", "<ExpansionInfo Name=\"Strings\"/>");

    // The path is worked out now because folder() asks the handler, which no longer exists when
    // the file is checked.
    const auto info = folder().getChildFile("Strings/info.rxi");

    // Away from the message thread the call only extracts, and it leaves the last step to the
    // message thread. That thread is busy in join(), so the step is still waiting when the handler
    // is destroyed.
    std::thread installThread([&] { handler->installExpansionFromPackage(package, {}); });
    installThread.join();
    ASSERT_EQ(listener.numInstallsStarted, 1);

    handler->removeListener(&listener);
    handler.reset();
    // The waiting step gets its turn here. It has to notice that the handler is gone, and then
    // neither tells an end nor writes the info file.
    test::runMessageLoop();

    EXPECT_EQ(listener.numInstallsFinished, 0);
    EXPECT_FALSE(info.exists());
}

// A re-install that goes wrong leaves the installed expansion as it was.
TEST_F(ExpansionHandlerTest, FailedReinstallKeepsTheExistingExpansion)
{
    useFileBasedExpansions();

    const auto package = outside.getChildFile("pkg").getChildFile("Strings.rr1");
    const juce::String oldHeader("<ExpansionInfo Name=\"Strings\" Version=\"1.0.0\"/>");
    test::writePackage(package, "{\"RxiName\": \"Strings\"}", oldHeader);
    ASSERT_TRUE(handler->installExpansionFromPackage(package, {}));

    const auto target = folder().getChildFile("Strings");
    const auto info = target.getChildFile("info.rxi");
    // Kept to compare by address later: after a failed install the handler must still list this
    // object, not a new one made from the same folder.
    auto* installed = handler->getExpansionForRootFolder(target);
    ASSERT_NE(installed, nullptr);
    ASSERT_EQ(info.loadFileAsString(), oldHeader);

    struct Case
    {
        const char* label;
        bool withHeader;
        bool cutShort;
        bool critical;
    };

    // The order of the cases matters, since the second one relies on the header that the first one
    // leaves on disk.
    const Case cases[] = {
        // the header is extracted, then the archive ends too early
        {"cut short", true, true, true},
        // a sound archive without a header: the old info file stays, and the
        // header the failed attempt left behind is not taken for this one's
        {"no header", false, false, false},
    };

    for (const auto& c : cases)
    {
        // The header carries another name than the installed expansion. If it took effect, both
        // the info file and the listed name would change to "Other".
        test::writePackage(package, "{\"RxiName\": \"Strings\"}",
                           c.withHeader ? "<ExpansionInfo Name=\"Other\"/>" : juce::String());

        // Dropping the last four bytes keeps everything before them readable, so the extraction
        // gets through the header before it fails.
        if (c.cutShort)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE(package.loadFileAsData(bytes));
            bytes.setSize(bytes.getSize() - 4);
            ASSERT_TRUE(package.replaceWithData(bytes.getData(), bytes.getSize()));
        }

        listener.reset();
        // The start succeeds for both packages because their metadata is intact. The failures come
        // later and are told through the listener.
        ASSERT_TRUE(handler->installExpansionFromPackage(package, {})) << c.label;
        test::runMessageLoop();

        EXPECT_EQ(listener.numInstallsFinished, 1) << c.label;
        EXPECT_EQ(info.loadFileAsString(), oldHeader) << c.label;
        EXPECT_EQ(handler->getExpansionForRootFolder(target), installed) << c.label;
        EXPECT_EQ(listedNames(), juce::StringArray({"Strings"})) << c.label;
        // A broken archive is a critical error, while a missing header is reported as an ordinary
        // message.
        EXPECT_EQ(listener.criticalFlags.contains(true), c.critical) << c.label;

        if (c.critical)
            EXPECT_EQ(listener.installed, nullptr) << c.label;
        else
            EXPECT_TRUE(listener.messages.contains("Can't override expansion metadata file")) << c.label;
    }
}

// A listener the message thread removes is never called after removeListener
// returned, even while the loading thread is calling it.
TEST_F(ExpansionHandlerTest, RemovingAListenerWaitsForItsCallFromAnotherThread)
{
    // Stays inside its callback until the test lets it go, which holds a call open for as long as
    // the removal is being tried.
    struct SlowListener : public ExpansionHandler::Listener
    {
        void logMessage(const juce::String&, bool) override
        {
            entered.signal();
            // The time limit of two seconds ends the call even if the test never signals, so the
            // threads can still finish.
            release.wait(2000);
            // Set as the last step, so a true value means that the callback had nothing left to do
            // with the listener.
            callEnded = true;
        }

        juce::WaitableEvent entered, release;
        std::atomic<bool> callEnded{false};
    } slow;

    handler->addListener(&slow);

    std::thread loader([&] { handler->reportMessage("Extracting a.ch1", false); });
    // The removal may only start once the call is under way. Otherwise the listener could be gone
    // before it was ever called.
    ASSERT_TRUE(slow.entered.wait(2000));

    std::atomic<bool> endedBeforeRemoval{false};
    std::thread remover(
        [&]
        {
            handler->removeListener(&slow);
            // Read right after removeListener() returns. A removal that did not wait would find
            // the flag still false here, because the call is held open.
            endedBeforeRemoval = slow.callEnded.load();
        });

    // give the removal a chance to overtake the call
    juce::Thread::sleep(50);
    slow.release.signal();

    // Both threads use the local listener, so they have to end before it goes out of scope.
    remover.join();
    loader.join();
    EXPECT_TRUE(endedBeforeRemoval.load());
}

TEST_F(ExpansionHandlerTest, UnloadingTheCurrentExpansionOnlyTellsTheCurrentChange)
{
    useFileBasedExpansions();
    test::makeExpansionFolder(folder(), "a", "Alpha");
    test::makeExpansionFolder(folder(), "b", "Beta");
    scanAndSettle();

    ASSERT_TRUE(handler->setCurrentExpansion("Alpha"));
    test::runMessageLoop();
    listener.reset();

    auto* alpha = handler->getExpansionFromName("Alpha");
    handler->unloadExpansion(alpha);

    // Checked before the loop runs: the current change is told during the unloading itself.
    // Running the loop afterwards adds neither a second one nor a list change.
    EXPECT_EQ(listener.numCurrentChanges, 1);
    EXPECT_EQ(listener.lastCurrent, nullptr);

    test::runMessageLoop();
    EXPECT_EQ(listener.numListChanges, 0);
    EXPECT_EQ(listener.numCurrentChanges, 1);

    EXPECT_EQ(handler->getCurrentExpansion(), nullptr);
    EXPECT_EQ(listedNames(), juce::StringArray({"Beta"}));
    // Unloading moves the expansion to a list of its own instead of deleting it, so pointers held
    // elsewhere stay valid while names and references stop finding it.
    EXPECT_EQ(handler->getNumUnloadedExpansions(), 1);

    // it stays alive, but no reference resolves to it any more
    EXPECT_EQ(alpha->getName(), juce::String("Alpha"));
    EXPECT_EQ(handler->getExpansionForWildcardReference("{EXP::Alpha}a.png"), nullptr);

    // unloading one that is not current tells nothing
    listener.reset();
    // Beta is listed but not current, so it leaves the list without a word. Code that shows the
    // list cannot rely on a notification here.
    handler->unloadExpansion(handler->getExpansionFromName("Beta"));
    test::runMessageLoop();
    EXPECT_EQ(listener.numListChanges + listener.numCurrentChanges, 0);
    EXPECT_EQ(handler->getNumExpansions(), 0);
}

TEST_F(ExpansionHandlerTest, WildcardReferencesResolveByListedNameOnly)
{
    useFileBasedExpansions();
    // The folder and the expansion have different names on purpose, so the cases can tell which of
    // the two a reference is matched against.
    test::makeExpansionFolder(folder(), "AlphaFolder", "Alpha");
    scanAndSettle();

    auto* alpha = handler->getExpansionFromName("Alpha");
    ASSERT_NE(alpha, nullptr);

    struct Case
    {
        const char* reference;
        bool resolves;
    };

    // Only the text between "{EXP::" and "}" counts, and it must equal a listed name with the same
    // case. The file name behind it may be missing. The entry with ".." would lead to the right
    // folder as a path, but it is a name that nobody has.
    const Case cases[] = {
        {"{EXP::Alpha}knob.png", true},
        {"{EXP::Alpha}", true},
        {"{EXP::AlphaFolder}knob.png", false},
        {"{EXP::../Expansions/AlphaFolder}knob.png", false},
        {"{EXP::alpha}knob.png", false},
        {"{PROJECT_FOLDER}knob.png", false},
        {"knob.png", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ(handler->getExpansionForWildcardReference(c.reference), c.resolves ? alpha : nullptr) << c.reference;

    // The pools are compared by address. A reference to an expansion gets that expansion's pool,
    // and other references fall back to the project's.
    EXPECT_EQ(handler->getAudioFilePoolForReference("{EXP::Alpha}a.wav"),
              &alpha->getPoolCollection()->getAudioFilePool());
    EXPECT_EQ(handler->getAudioFilePoolForReference("{PROJECT_FOLDER}a.wav"),
              &handler->getProjectPoolCollection().getAudioFilePool());
    EXPECT_EQ(&handler->getProjectPoolCollection(), mc->getSampleManager().getProjectHandler().getPoolCollection());
}

TEST_F(ExpansionHandlerTest, NewExpansionsMustBeChildrenOfTheExpansionsFolder)
{
    useFileBasedExpansions();

    // an empty child folder becomes a complete expansion at the end of the list
    test::makeExpansionFolder(folder(), "z", "Zed");
    scanAndSettle();

    const auto fresh = folder().getChildFile("Fresh");
    fresh.createDirectory();
    handler->addNewExpansion(fresh);

    // A new expansion is appended, not sorted in: "Fresh" stands behind "Zed", although a scan
    // would have put it first. Its name is that of its folder.
    EXPECT_EQ(listedNames(), juce::StringArray({"Zed", "Fresh"}));
    EXPECT_TRUE(fresh.getChildFile("expansion_info.xml").existsAsFile());
    EXPECT_TRUE(fresh.getChildFile("Images").isDirectory());
    test::runMessageLoop();
    EXPECT_EQ(listener.numListChanges, 1);

    // a folder that holds an info file already is left alone
    handler->addNewExpansion(fresh);
    EXPECT_EQ(handler->getNumExpansions(), 2);

    // The last part opens a message window and needs a display. It stands at the end so that the
    // checks above run on machines without one.
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    // It is never handed to the handler: being alive is enough for it to record the windows that
    // would otherwise be shown.
    test::ScriptedDialogPresenter presenter;
    const auto elsewhere = outside.getChildFile("Elsewhere");
    elsewhere.createDirectory();

    handler->addNewExpansion(elsewhere);

    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, juce::String("Invalid location"));
    EXPECT_EQ(presenter.windows[0].bodyText,
              juce::String("An expansion must be a child folder of the expansion folder"));
    EXPECT_EQ(presenter.windows[0].iconType, static_cast<int>(MessageIconType::Error));

    // The refusal comes before anything is written, so the folder elsewhere stays as it was.
    EXPECT_FALSE(elsewhere.getChildFile("expansion_info.xml").exists());
    EXPECT_EQ(handler->getNumExpansions(), 2);
}

TEST_F(ExpansionHandlerTest, NotifierRaisesThePendingTypeAndDeliversOnce)
{
    auto& notifier = handler->getNotifier();

    // Both posts wait as one pending event. The list change has the higher type, 2, so the current
    // change posted after it does not lower the value, and only the list change is delivered.
    notifier.postChange(ExpansionHandler::Notifier::ExpansionListChanged, juce::sendNotification);
    notifier.postChange(ExpansionHandler::Notifier::CurrentExpansionChanged, juce::sendNotificationAsync);
    EXPECT_EQ(notifier.getPendingEventType(), 2);

    test::runMessageLoop();
    EXPECT_EQ(listener.numListChanges, 1);
    EXPECT_EQ(listener.numCurrentChanges, 0);
    // Delivery sets the pending type back to zero, so a later post starts afresh.
    EXPECT_EQ(notifier.getPendingEventType(), 0);

    // While the notifier is disabled even a synchronous post is dropped, and the count stays where
    // it was.
    notifier.setEnabled(false);
    notifier.postChange(ExpansionHandler::Notifier::ExpansionListChanged, juce::sendNotificationSync);
    EXPECT_EQ(listener.numListChanges, 1);

    // the default list answer is a current-expansion change; removed
    // listeners hear nothing
    notifier.setEnabled(true);
    // Overrides the current change alone, so a call counted after a list change must have come
    // through the base class.
    struct DefaultListener : public ExpansionHandler::Listener
    {
        void currentExpansionChanged(Expansion*) override { ++calls; }
        int calls = 0;
    } defaults;

    // Adding the same listener twice must not make it hear an event twice, so one post gives one
    // call.
    handler->addListener(&defaults);
    handler->addListener(&defaults);
    notifier.postChange(ExpansionHandler::Notifier::ExpansionListChanged, juce::sendNotificationSync);
    EXPECT_EQ(defaults.calls, 1);

    handler->removeListener(&defaults);
    notifier.postChange(ExpansionHandler::Notifier::ExpansionListChanged, juce::sendNotificationSync);
    EXPECT_EQ(defaults.calls, 1);
}

TEST_F(ExpansionHandlerTest, ArchiverMessagesReachTheListeners)
{
    // The calls go through the archiver's listener interface, the way an archiver makes them while
    // it extracts.
    rlac::RlacArchiver::Listener& archiverListener = *handler;

    archiverListener.onStatusMessage("Extracting a.ch1");
    archiverListener.onVerboseMessage("details");
    archiverListener.onCriticalError("Broken archive");

    // Status messages arrive as ordinary ones and errors as critical ones, in the order they came.
    // The verbose message is not passed on.
    EXPECT_EQ(listener.messages, juce::StringArray({"Extracting a.ch1", "Broken archive"}));
    EXPECT_EQ(listener.criticalFlags, juce::Array<bool>({false, true}));
    // Only the status message becomes the loading message. The critical error that came later did
    // not replace it.
    EXPECT_EQ(mc->getSampleManager().getLoadingMessage(), juce::String("Extracting a.ch1"));
}

TEST_F(ExpansionHandlerTest, ResetRestoresTheStartStateAndScansAgain)
{
    useFileBasedExpansions();
    test::makeExpansionFolder(folder(), "a", "Alpha");
    scanAndSettle();

    // Puts Alpha on the failed list, so the reset has both a changed setting and a filled failed
    // list to undo.
    handler->setAllowedExpansionTypes({2});
    ASSERT_EQ(handler->getNumExpansions(), 0);
    test::runMessageLoop();
    listener.reset();

    // The creation function survives the reset. Alpha is listed again although the function is not
    // set anew.
    handler->resetExpansions();

    EXPECT_EQ(handler->getAllowedExpansionTypes(), juce::Array<int>({0, 1, 2}));
    EXPECT_EQ(listedNames(), juce::StringArray({"Alpha"}));
    EXPECT_EQ(handler->getNumUninitialisedExpansions(), 0);
    // No loop has run since the reset, so the change was told at once, and only one time for
    // clearing and scanning together.
    EXPECT_EQ(listener.numListChanges, 1);
}

TEST_F(ExpansionHandlerTest, RescanningAFailedFolderKeepsItsEditedInfoFile)
{
    useFileBasedExpansions();
    const auto pack = test::makeExpansionFolder(folder(), "a", "Alpha");

    handler->setAllowedExpansionTypes({2});
    scanAndSettle();
    ASSERT_EQ(handler->getNumUninitialisedExpansions(), 1);

    // A weak reference turns null when its object is deleted, which shows that the second attempt
    // is a new object rather than the old one read again.
    const juce::WeakReference<Expansion> firstAttempt(handler->getUninitialisedExpansion(0));

    // the user fixes the folder, then scans again
    test::writeInfoFile(pack, "<ExpansionInfo Name=\"Renamed\"/>");
    // False because the kind is still not allowed, although the folder was read again.
    EXPECT_FALSE(handler->scanExpansionFolder());

    ASSERT_EQ(handler->getNumUninitialisedExpansions(), 1);
    auto* secondAttempt = handler->getUninitialisedExpansion(0);
    EXPECT_EQ(firstAttempt.get(), nullptr);
    EXPECT_EQ(secondAttempt->getName(), juce::String("Renamed"));
    EXPECT_EQ(handler->getInitialisationError(secondAttempt), juce::String("Trying to load a FileBased expansion"));

    // The name on disk must be the edited one. If the first attempt had written its own state back
    // when it was deleted, "Alpha" would stand here again.
    auto xml = juce::parseXML(pack.getChildFile("expansion_info.xml"));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("Name"), juce::String("Renamed"));

    handler->setAllowedExpansionTypes({0, 1, 2});
    EXPECT_EQ(listedNames(), juce::StringArray({"Renamed"}));
}

TEST_F(ExpansionHandlerTest, ChangesMadeOffTheMessageThreadAreToldOnIt)
{
    struct ThreadCheckingListener : public ExpansionHandler::Listener
    {
        void expansionListChanged(Expansion*) override
        {
            ++listChanges;
            // Once a call comes from another thread, this stays false for the rest of the test.
            allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        }

        void installFinished(Expansion* e) override
        {
            installed = e;
            finishedOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        }

        // The callbacks could run on any thread if the handler broke its rule, so the results they
        // record are atomic.
        std::atomic<int> listChanges{0};
        std::atomic<bool> allOnMessageThread{true};
        std::atomic<bool> finishedOnMessageThread{true};
        Expansion* installed = nullptr;
    } checker;

    useFileBasedExpansions();
    handler->addListener(&checker);

    test::makeExpansionFolder(folder(), "a", "Alpha");

    bool added = false;
    // The message thread waits in join() and handles no messages meanwhile. The scan has added
    // Alpha by then, but its list change is still queued, hence the zero below.
    std::thread scanThread([&] { added = handler->scanExpansionFolder(); });
    scanThread.join();

    EXPECT_TRUE(added);
    EXPECT_EQ(checker.listChanges.load(), 0);

    test::runMessageLoop();
    EXPECT_EQ(checker.listChanges.load(), 1);
    EXPECT_TRUE(checker.allOnMessageThread.load());

    // an installation that runs on another thread tells its end there, and
    // the list change that follows on the message thread
    const auto package = outside.getChildFile("pkg").getChildFile("Strings.rr1");
    test::writePackage(package, "{\"RxiName\": \"Strings\"}", "<ExpansionInfo Name=\"Strings\"/>");

    bool scheduled = false;
    std::thread installThread([&] { scheduled = handler->installExpansionFromPackage(package, {}); });
    installThread.join();

    // the extraction ran there; the lists are only changed on the message thread
    ASSERT_TRUE(scheduled);
    // The extracted header still lies in the samples folder, because the step that turns it into
    // the info file waits for the message thread.
    EXPECT_TRUE(folder().getChildFile("Strings/Samples/header.dat").existsAsFile());
    EXPECT_EQ(checker.installed, nullptr);
    EXPECT_EQ(listedNames(), juce::StringArray({"Alpha"}));

    test::runMessageLoop();
    EXPECT_TRUE(checker.finishedOnMessageThread.load());
    // The thread flag above starts as true, so it proves something only together with this
    // pointer, which shows that the callback did run.
    ASSERT_NE(checker.installed, nullptr);
    EXPECT_EQ(checker.installed->getName(), juce::String("Strings"));
    // One change came from the scan and at least one more from the installation. The exact number
    // is left open.
    EXPECT_GE(checker.listChanges.load(), 2);
    EXPECT_TRUE(checker.allOnMessageThread.load());
    EXPECT_EQ(listedNames(), juce::StringArray({"Alpha", "Strings"}));

    handler->removeListener(&checker);
}

TEST_F(ExpansionHandlerTest, ListenersMayChangeTheListenersWhileCalled)
{
    struct CountingListener : public ExpansionHandler::Listener
    {
        void expansionListChanged(Expansion*) override { ++calls; }
        int calls = 0;
    };

    // Changes the listeners in every way a callback might: it removes itself, adds another one and
    // deletes a third without removing it first.
    struct MeddlingListener : public ExpansionHandler::Listener
    {
        void expansionListChanged(Expansion*) override
        {
            ++calls;
            // removeListener() waits for calls made by other threads. Called from inside its own
            // callback it must return instead, or it would wait for itself forever.
            handler->removeListener(this);
            handler->addListener(toAdd);
            // The handler is not told about this deletion, so it has to notice by itself that the
            // listener no longer exists.
            victim.reset();
        }

        ExpansionHandler* handler = nullptr;
        Listener* toAdd = nullptr;
        std::unique_ptr<CountingListener> victim;
        int calls = 0;
    };

    CountingListener late;
    MeddlingListener meddler;
    meddler.handler = handler.get();
    meddler.toAdd = &late;
    meddler.victim = std::make_unique<CountingListener>();

    // The meddler is added ahead of its victim, so that a delivery in the order of adding still
    // has the victim before it when the deletion happens.
    handler->addListener(&meddler);
    handler->addListener(meddler.victim.get());

    auto& notifier = handler->getNotifier();

    // the listener deleted during the delivery is skipped, not called
    notifier.postChange(ExpansionHandler::Notifier::ExpansionListChanged, juce::sendNotificationSync);
    EXPECT_EQ(meddler.calls, 1);
    EXPECT_EQ(meddler.victim, nullptr);

    notifier.postChange(ExpansionHandler::Notifier::ExpansionListChanged, juce::sendNotificationSync);
    // Still 1, since the meddler removed itself during the first delivery.
    EXPECT_EQ(meddler.calls, 1);
    // Whether a listener added during a delivery already hears that one is left open, so one call
    // or two are both fine.
    EXPECT_GE(late.calls, 1);

    // messages skip dead listeners as well
    {
        // Ends at the closing brace while still registered, so the message that follows meets a
        // dead entry in the list.
        CountingListener shortLived;
        handler->addListener(&shortLived);
    }

    listener.reset();
    handler->reportMessage("still here", true);
    EXPECT_EQ(listener.messages, juce::StringArray({"still here"}));

    handler->removeListener(&late);
}

TEST_F(ExpansionHandlerTest, ExpansionsHeldByOthersEndWithTheirLists)
{
    useFileBasedExpansions();
    test::makeExpansionFolder(folder(), "a", "Alpha");
    test::makeExpansionFolder(folder(), "b", "Beta");
    scanAndSettle();

    const juce::WeakReference<Expansion> alpha(handler->getExpansionFromName("Alpha"));
    const juce::WeakReference<Expansion> beta(handler->getExpansionFromName("Beta"));
    ASSERT_TRUE(handler->setCurrentExpansion("Alpha"));

    // Beta moves to the unloaded list while Alpha stays listed and current, so the reset meets
    // both kinds at once.
    handler->unloadExpansion(beta.get());
    handler->resetExpansions();

    // the listed one is deleted and made anew; the unloaded one lives on
    EXPECT_EQ(alpha.get(), nullptr);
    EXPECT_EQ(handler->getCurrentExpansion(), nullptr);
    // A reset spares unloaded expansions because others may still hold them. The scan does not
    // take them as known either: it makes a second Beta from the same folder.
    EXPECT_NE(beta.get(), nullptr);
    EXPECT_EQ(listedNames(), juce::StringArray({"Alpha", "Beta"}));
    EXPECT_NE(handler->getExpansionFromName("Beta"), beta.get());

    // a pending message is dropped with the handler
    handler->getNotifier().postChange(ExpansionHandler::Notifier::ExpansionListChanged, juce::sendNotificationAsync);
    listener.reset();
    // The handler is destroyed with its notification still queued and the listener still
    // registered. Running the loop afterwards must not reach the listener.
    handler.reset();

    // The unloaded expansion lives no longer than the handler, which is the limit for anyone who
    // still holds a pointer to it.
    EXPECT_EQ(beta.get(), nullptr);
    test::runMessageLoop();
    EXPECT_EQ(listener.numListChanges + listener.numCurrentChanges, 0);
}

} // namespace
} // namespace runa
