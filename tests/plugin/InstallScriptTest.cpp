#include "tests/TemporaryFolder.h"
#include "tools/PluginHost.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <map>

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

/** Runs the install script on this build with the home folder, limited to two
    instruments (rendering all nineteen takes a while; the cache below the
    build folder keeps them for later runs). */
Run runInstall(const juce::File& home, const juce::StringArray& extra = {})
{
    juce::StringArray args{"/usr/bin/env", "HOME=" + home.getFullPathName(),
                           "bash",         RUNA_SOURCE_DIR "/scripts/install.sh",
                           "--no-build",   "--build-dir",
                           RUNA_BUILD_DIR, "--only",
                           "violin",       "--only",
                           "viola"};
    args.addArray(extra);

    Run run;
    juce::ChildProcess process;

    if (!process.start(args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    run.output = process.readAllProcessOutput();

    if (process.waitForProcessToFinish(600000))
        run.exitCode = static_cast<int>(process.getExitCode());

    return run;
}

/** Every file and folder below the folder: its content's hash and its time of
    change, so a run that rewrites a file shows too. */
std::map<juce::String, juce::String> snapshot(const juce::File& folder)
{
    std::map<juce::String, juce::String> result;

    for (const auto& f :
         folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        const auto key = f.getRelativePathFrom(folder);

        // fluidsynth's sound-server client leaves its runtime link here: not the install's
        if (key == ".config/pulse" || key.startsWith(".config/pulse/"))
            continue;

        result[key] = f.isDirectory() ? juce::String("folder")
                                      : juce::MD5(f).toHexString() + " " +
                                            juce::String(f.getLastModificationTime().toMilliseconds());
    }

    return result;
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

} // namespace
} // namespace runa::plugintest
