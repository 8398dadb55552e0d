#include "tests/TemporaryFolder.h"
#include "tests/tools/FolderSnapshot.h"
#include "tests/tools/ToolRun.h"
#include "tools/PluginHost.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

namespace runa::plugintest
{
namespace
{

/** A home folder of its own for each test, removed afterwards. */
struct ScopedHome
{
    ScopedHome() : folder(test::uniqueTempFolder("quarnorvel_install")) { folder.createDirectory(); }
    ~ScopedHome() { folder.deleteRecursively(); }

    juce::File models() const { return PluginHost::getModelFolderForHome(folder); }

    juce::File folder;
};

struct Run
{
    int exitCode = -1;
    juce::String output;
};

/** The install script's command line on this build, limited to two
    instruments (rendering all nineteen takes a while; the cache below the
    build folder keeps them for later runs). */
juce::StringArray installArgs(const juce::StringArray& extra = {})
{
    juce::StringArray args{"bash",         RUNA_SOURCE_DIR "/scripts/install.sh",
                           "--no-build",   "--build-dir",
                           RUNA_BUILD_DIR, "--only",
                           "violin",       "--only",
                           "viola"};
    args.addArray(extra);
    return args;
}

/** Runs the command line with the home folder. */
Run runWithHome(const juce::File& home, const juce::StringArray& command)
{
    juce::StringArray args{"/usr/bin/env", "HOME=" + home.getFullPathName()};
    args.addArray(command);

    Run run;
    juce::ChildProcess process;

    if (!process.start(args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    run.output = process.readAllProcessOutput();

    if (process.waitForProcessToFinish(600000))
        run.exitCode = static_cast<int>(process.getExitCode());

    return run;
}

/** Runs the install script on this build with the home folder. */
Run runInstall(const juce::File& home, const juce::StringArray& extra = {})
{
    return runWithHome(home, installArgs(extra));
}

/** Every file and folder below the folder, but fluidsynth's sound-server
    client's runtime link (not the install's). */
std::map<juce::String, juce::String> snapshot(const juce::File& folder)
{
    return test::snapshot(folder, {".config/pulse"});
}

bool sameBytes(const juce::File& a, const juce::File& b)
{
    juce::MemoryBlock x, y;
    return a.loadFileAsData(x) && b.loadFileAsData(y) && x == y;
}

const juce::File bankCache = juce::File(RUNA_BUILD_DIR).getChildFile("install-banks");

TEST(InstallScript, InstallsOnceKeepsTheUsersBanksAndUninstallsOnlyItsOwn)
{
    ScopedHome home;
    const auto plugins = home.folder.getChildFile(".vst3");

    // what the user had before
    ASSERT_TRUE(plugins.getChildFile("Other.vst3").createDirectory());
    ASSERT_TRUE(plugins.getChildFile("Other.vst3/marker").replaceWithText("another plug-in"));
    ASSERT_TRUE(home.models().createDirectory());
    ASSERT_TRUE(home.models().getChildFile("viola.qob").replaceWithText("the user's own viola"));
    const auto before = snapshot(home.folder);

    const auto first = runInstall(home.folder);
    ASSERT_EQ(first.exitCode, 0) << first.output;

    const auto bundle = plugins.getChildFile("QuarnOrvel.vst3");
    EXPECT_TRUE(bundle.getChildFile("Contents/x86_64-linux/QuarnOrvel.so").existsAsFile()) << first.output;
    EXPECT_TRUE(sameBytes(home.models().getChildFile("violin.qob"), bankCache.getChildFile("violin.qob")));
    EXPECT_EQ(home.models().getChildFile("viola.qob").loadFileAsString(), "the user's own viola");
    EXPECT_TRUE(first.output.contains("kept your " + home.models().getChildFile("viola.qob").getFullPathName()))
        << first.output;

    // the web views' program sits beside the module, where the plug-in looks for it, and starts from there
    // (without a window to show its page in, it ends with 2)
    const auto program = bundle.getChildFile("Contents/x86_64-linux/runa_webview_host");
    ASSERT_TRUE(program.existsAsFile()) << first.output;
    EXPECT_EQ(::access(program.getFullPathName().toRawUTF8(), X_OK), 0);
    {
        juce::ChildProcess started;
        ASSERT_TRUE(started.start(juce::StringArray{program.getFullPathName()}));
        ASSERT_TRUE(started.waitForProcessToFinish(20000));
        EXPECT_EQ(started.getExitCode(), 2u);
    }

    // the bundle loads from where it was installed, as a DAW finds it
    {
        PluginHost host;
        juce::String error;
        EXPECT_TRUE(host.load(bundle, error)) << error;
    }

    const auto installed = snapshot(home.folder);
    const auto second = runInstall(home.folder);
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(snapshot(home.folder), installed) << "a second run changed something:\n" << second.output;

    const auto removal = runInstall(home.folder, {"--uninstall"});
    ASSERT_EQ(removal.exitCode, 0) << removal.output;
    EXPECT_EQ(snapshot(home.folder), before) << removal.output;
}

TEST(InstallScript, PrefixTakesTheBundleAndUninstallKeepsChangedBanks)
{
    ScopedHome home;
    const auto prefix = home.folder.getChildFile("plug ins/vst3");

    const auto run = runInstall(home.folder, {"--prefix", prefix.getFullPathName()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (auto* file : {"QuarnOrvel.so", "runa_webview_host"})
        EXPECT_TRUE(prefix.getChildFile("QuarnOrvel.vst3/Contents/x86_64-linux").getChildFile(file).existsAsFile())
            << file;
    EXPECT_FALSE(home.folder.getChildFile(".vst3").exists());
    EXPECT_TRUE(home.models().getChildFile("viola.qob").existsAsFile());

    // a bank the user changed after the install is theirs now
    const auto violin = home.models().getChildFile("violin.qob");
    ASSERT_TRUE(violin.replaceWithText("retuned by the user"));

    const auto removal = runInstall(home.folder, {"--uninstall"});
    ASSERT_EQ(removal.exitCode, 0) << removal.output;
    EXPECT_EQ(violin.loadFileAsString(), "retuned by the user");

    const std::map<juce::String, juce::String> left = {
        {".config", "folder"},
        {".config/Quarn Weald", "folder"},
        {".config/Quarn Weald/QuarnOrvel", "folder"},
        {".config/Quarn Weald/QuarnOrvel/violin.qob",
         juce::MD5(violin).toHexString() + " " + juce::String(violin.getLastModificationTime().toMilliseconds())}};
    EXPECT_EQ(snapshot(home.folder), left) << removal.output;
}

TEST(InstallScript, RefusesUnknownArguments)
{
    ScopedHome home;
    const auto run = runInstall(home.folder, {"--prefixx", "somewhere"});
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(run.output.contains("unknown argument")) << run.output;
    EXPECT_TRUE(snapshot(home.folder).empty());
}

/** A checkout of its own below a folder: the scripts, and a build folder
    with this build's bundle and tools but a bank cache of its own. */
juce::File makeCheckout(const juce::File& parent, const juce::String& name)
{
    const auto checkout = parent.getChildFile(name);
    const juce::File build(RUNA_BUILD_DIR);
    EXPECT_TRUE(checkout.getChildFile("build").createDirectory());
    EXPECT_TRUE(juce::File(RUNA_SOURCE_DIR "/scripts").createSymbolicLink(checkout.getChildFile("scripts"), false));

    for (auto* part : {"product", "tools"})
        EXPECT_TRUE(
            build.getChildFile(part).createSymbolicLink(checkout.getChildFile("build").getChildFile(part), false));

    return checkout;
}

// A clone below /home/josé/ installs and uninstalls: the script, the bank
// maker and the folders take the path as it is.
TEST(InstallScript, InstallsFromACheckoutWithLettersBeyondAscii)
{
    ScopedHome scoped;
    // a home with its .config, where fluidsynth's sound-server client leaves its link
    const auto home = scoped.folder.getChildFile(juce::String::fromUTF8("josé"));
    ASSERT_TRUE(home.getChildFile(".config").createDirectory());
    const auto checkout = makeCheckout(scoped.folder, juce::String::fromUTF8("clone ü 音"));
    const auto before = snapshot(home);

    const auto install = runWithHome(home, {"bash", checkout.getChildFile("scripts/install.sh").getFullPathName(),
                                            "--no-build", "--only", "violin"});
    ASSERT_EQ(install.exitCode, 0) << install.output;

    const auto models = PluginHost::getModelFolderForHome(home);
    const auto cache = checkout.getChildFile("build/install-banks");
    EXPECT_TRUE(sameBytes(models.getChildFile("violin.qob"), cache.getChildFile("violin.qob"))) << install.output;
    EXPECT_TRUE(home.getChildFile(".vst3/QuarnOrvel.vst3/Contents/x86_64-linux/QuarnOrvel.so").existsAsFile());

    // nothing but the bank in the cache, nothing stray beside the checkout
    EXPECT_EQ(snapshot(cache).size(), 1u) << install.output;
    EXPECT_EQ(scoped.folder.findChildFiles(juce::File::findFilesAndDirectories, false).size(), 2);

    const auto removal =
        runWithHome(home, {"bash", checkout.getChildFile("scripts/install.sh").getFullPathName(), "--uninstall"});
    ASSERT_EQ(removal.exitCode, 0) << removal.output;
    EXPECT_EQ(snapshot(home), before) << removal.output;
}

// Two runs at once from a checkout whose bank cache is not made yet (two
// users, or two test runs, on one build) both install: neither takes the
// other's new cache folder for a failure.
TEST(InstallScript, TwoRunsAtOnceOnAFreshCacheBothInstall)
{
    ScopedHome scoped;
    const auto checkout = makeCheckout(scoped.folder, "checkout");
    const auto script = checkout.getChildFile("scripts/install.sh").getFullPathName();

    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE(round);
        checkout.getChildFile("build/install-banks").deleteRecursively();
        std::vector<juce::File> homes;
        std::vector<std::unique_ptr<test::StartedTool>> runs;

        for (auto* name : {"first", "second"})
        {
            homes.push_back(scoped.folder.getChildFile(juce::String(name) + juce::String(round)));
            ASSERT_TRUE(homes.back().getChildFile(".config").createDirectory());
            runs.push_back(std::make_unique<test::StartedTool>(
                juce::StringArray{"/bin/bash", script, "--no-build", "--only", "violin"},
                juce::StringArray{"HOME=" + homes.back().getFullPathName()}));
        }

        for (size_t i = 0; i < runs.size(); ++i)
        {
            const auto result = runs[i]->finish();
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_TRUE(PluginHost::getModelFolderForHome(homes[i]).getChildFile("violin.qob").existsAsFile())
                << result.output;
        }
    }
}

// A run interrupted while it renders the banks, or one that meets a full disk
// while it copies the bundle over an older one, leaves the home, the bundle
// and the cache as they were.
TEST(InstallScript, AnInterruptedOrFailedRunUndoesWhatItDid)
{
    ScopedHome home;
    const auto checkout = makeCheckout(home.folder, "checkout");
    const auto cache = checkout.getChildFile("build/install-banks");
    const auto temporary = home.folder.getChildFile("tmp");
    const auto user = home.folder.getChildFile("user");
    ASSERT_TRUE(temporary.createDirectory() && user.getChildFile(".config").createDirectory());
    const auto script = checkout.getChildFile("scripts/install.sh").getFullPathName();
    const juce::StringArray environment{"HOME=" + user.getFullPathName(), "TMPDIR=" + temporary.getFullPathName()};

    for (const int signalNumber : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(signalNumber);
        const auto before = snapshot(user);
        test::StartedTool run({"/bin/bash", script, "--no-build", "--only", "violin", "--only", "viola"}, environment);

        // the bank maker's fluidsynth writes
        ASSERT_TRUE(
            run.waitUntil([&] { return !temporary.findChildFiles(juce::File::findFiles, true, "*.wav").isEmpty(); }))
            << run.finish().output;
        run.signal(signalNumber);
        const auto result = run.finish();

        EXPECT_EQ(result.exitCode, signalNumber == SIGINT ? 130 : 143) << result.output;
        EXPECT_EQ(snapshot(user), before) << result.output;
        EXPECT_FALSE(cache.exists()) << result.output;
        EXPECT_EQ(test::snapshot(temporary, {"pulse-"}), (std::map<juce::String, juce::String>{})) << result.output;
    }

    // an older bundle, and a disk that fills up while the new one is copied
    ASSERT_EQ(runWithHome(user, {"bash", script, "--no-build", "--only", "violin"}).exitCode, 0);
    const auto bundle = user.getChildFile(".vst3/QuarnOrvel.vst3");
    ASSERT_TRUE(bundle.getChildFile("Contents/older").replaceWithText("an older bundle"));
    const auto before = snapshot(user);

    const auto full =
        runWithHome(user, test::withFileSizeLimit(1024, {"/bin/bash", script, "--no-build", "--only", "violin"}));
    EXPECT_EQ(full.exitCode, 1) << full.output;
    EXPECT_TRUE(full.output.contains("install: cannot copy the bundle into")) << full.output;
    EXPECT_EQ(snapshot(user), before) << full.output;
}

/** The bytes of the files below a folder. */
juce::int64 bytesBelow(const juce::File& folder)
{
    juce::int64 total = 0;

    for (const auto& f : folder.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        total += f.getSize();

    return total;
}

// A home that fills up while the banks are copied: the bundle was installed
// (and said to be), so the undo says that it took it out again, and what else.
TEST(InstallScript, AFailedRunSaysWhatItsUndoTookOut)
{
    ScopedHome scoped;
    const auto home = scoped.folder.getChildFile("home");
    ASSERT_TRUE(home.createDirectory());

    // the banks in the cache first, to size the home by them
    {
        ScopedHome other;
        ASSERT_EQ(runInstall(other.folder).exitCode, 0);
    }

    const auto bundle =
        juce::File(RUNA_BUILD_DIR).getChildFile("product/resources/QuarnOrvel_artefacts/Release/VST3/QuarnOrvel.vst3");
    const auto room = bytesBelow(bundle) + bankCache.getChildFile("violin.qob").getSize() +
                      bankCache.getChildFile("viola.qob").getSize() / 2 + (1 << 20);

    // a home of that size (mounting needs root)
    if (test::runTool(
            {"mount", "-t", "tmpfs", "-o", "size=" + juce::String(room / 1024) + "k", "tmpfs", home.getFullPathName()})
            .exitCode != 0)
        GTEST_SKIP() << "no small file system can be mounted here (that needs root)";

    const auto run = runInstall(home);
    const auto left = snapshot(home);
    test::runTool({"umount", home.getFullPathName()});

    EXPECT_EQ(run.exitCode, 1) << run.output;
    const auto target = home.getChildFile(".vst3/QuarnOrvel.vst3").getFullPathName();
    const auto models = PluginHost::getModelFolderForHome(home).getFullPathName();
    const auto installed = run.output.indexOf("installed " + target);
    const auto failed = run.output.indexOf("install: cannot copy the bank \"viola.qob\"");
    EXPECT_GE(installed, 0) << run.output;
    EXPECT_GT(failed, installed) << run.output;

    for (const auto& line : {"install: undone: removed the model banks it had put into " + models + ": violin.qob",
                             "install: undone: removed " + target + " it had installed",
                             "install: undone: removed the folder " + home.getFullPathName() + "/.vst3 it had made",
                             "install: undone: removed the folder " + models + " it had made"})
        EXPECT_GT(run.output.indexOf(line), failed) << line << "\n" << run.output;

    EXPECT_EQ(left, (std::map<juce::String, juce::String>{})) << run.output;
}

// A temporary folder that fills up while the banks render: fluidsynth's
// render stops short, or with no room at all the bank maker's MIDI file for
// fluidsynth cannot be written (not that fluidsynth cannot load its sound
// font); the install fails with the cause, and its cache holds no bank and
// is not marked complete.
TEST(InstallScript, ARenderCutShortFailsTheInstallAndLeavesTheCacheWithoutBanks)
{
    struct Case
    {
        int freeKilobytes;
        const char* expected;
    };

    const Case cases[] = {{3072, "fluidsynth failed: it could not write the whole render"},
                          {0, "error: the MIDI file for fluidsynth cannot be written: writing \""}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.freeKilobytes);
        ScopedHome home;
        const auto checkout = makeCheckout(home.folder, "checkout");
        const auto cache = checkout.getChildFile("build/install-banks");
        const auto temporary = home.folder.getChildFile("tmp");
        const auto user = home.folder.getChildFile("user");
        ASSERT_TRUE(temporary.createDirectory() && user.getChildFile(".config").createDirectory());
        const auto before = snapshot(user);

        const auto run = test::runOnSmallDisk(
            temporary, c.freeKilobytes,
            {"/usr/bin/env", "HOME=" + user.getFullPathName(), "TMPDIR=" + temporary.getFullPathName(), "bash",
             checkout.getChildFile("scripts/install.sh").getFullPathName(), "--no-build"});

        if (run.exitCode == -1)
            GTEST_SKIP() << "no small file system can be made here (a user namespace is needed)";

        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(run.output.contains(c.expected) && run.output.contains("No space left on device")) << run.output;
        EXPECT_FALSE(run.output.contains("cannot load the sound font")) << run.output;
        EXPECT_TRUE(run.output.contains("install: rendering the banks failed")) << run.output;
        EXPECT_TRUE(cache.findChildFiles(juce::File::findFilesAndDirectories, true, "*").isEmpty()) << run.output;
        EXPECT_EQ(snapshot(user), before) << run.output;
    }
}

// What runs that ended left (an old render in the cache, staging folders
// beside the bundle) goes with the next run or the uninstall; what a run
// still going has made stays.
TEST(InstallScript, LeftoversOfRunsThatEndedAreRemoved)
{
    ScopedHome home;
    const auto plugins = home.folder.getChildFile(".vst3");
    const auto ended = plugins.getChildFile(".QuarnOrvel.vst3.Xy12Ab");
    const auto endedWithPid = plugins.getChildFile(".QuarnOrvel.vst3.999999999.Xy12Ab");
    const auto running = plugins.getChildFile(".QuarnOrvel.vst3." + juce::String(::getpid()) + ".Xy12Ab");
    const auto oldRender = bankCache.getChildFile(".render.Qw34Er");

    for (const auto& folder : {ended, endedWithPid, running, oldRender})
        ASSERT_TRUE(folder.getChildFile("Contents/part").create().wasOk());

    const auto install = runInstall(home.folder);
    ASSERT_EQ(install.exitCode, 0) << install.output;
    EXPECT_FALSE(oldRender.exists());

    const auto removal = runInstall(home.folder, {"--uninstall"});
    ASSERT_EQ(removal.exitCode, 0) << removal.output;
    EXPECT_FALSE(ended.exists());
    EXPECT_FALSE(endedWithPid.exists());
    EXPECT_TRUE(running.exists());
    running.deleteRecursively();
}

// Mistakes are named as they are, before anything is done.
TEST(InstallScript, MistakesAreNamedAndChangeNothing)
{
    ScopedHome home;
    const auto file = home.folder.getChildFile("a file");
    ASSERT_TRUE(file.replaceWithText("not a folder"));

    struct Case
    {
        const char* name;
        juce::StringArray extra;
        int exitCode; ///< -1: any but 0 (the one who runs it may write into /sys or not)
        juce::String expected;
    };

    const Case cases[] = {
        {"an instrument that does not exist", {"--only", "bogus"}, 2, "install: there is no instrument \"bogus\""},
        {"a prefix that names a file",
         {"--prefix", file.getFullPathName()},
         2,
         "install: \"" + file.getFullPathName() + "\" is a file, not a folder"},
        {"a prefix below a file",
         {"--prefix", file.getFullPathName() + "/vst3"},
         2,
         "install: \"" + file.getFullPathName() + "\" is a file, not a folder"},
        {"a prefix where no folder can be made", {"--prefix", "/sys/vst3"}, -1, "install: cannot "},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto before = snapshot(home.folder);
        const auto run = runInstall(home.folder, c.extra);

        if (c.exitCode < 0)
        {
            EXPECT_NE(run.exitCode, 0) << run.output;
        }
        else
        {
            EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        }

        EXPECT_TRUE(run.output.contains(c.expected)) << run.output;
        EXPECT_FALSE(run.output.contains("fluidsynth") || run.output.contains("mkdir:")) << run.output;
        EXPECT_EQ(snapshot(home.folder), before) << run.output;
    }
}

} // namespace
} // namespace runa::plugintest
