#include "core/platform/Platform.h"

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
    };

    for (auto& c : cases)
    {
        EXPECT_EQ(Platform::isDrivePath(c.text), c.drive) << c.text;
        EXPECT_EQ(Platform::isAbsolutePath(c.text), c.absolute) << c.text;
    }
}

TEST(Platform, FoldersAndFiles)
{
    using F = Platform::SpecialFolder;

    for (auto kind : {F::UserApplicationData, F::CommonApplicationData, F::UserDocuments, F::UserDesktop,
                      F::ProgramFiles, F::Temporary})
        EXPECT_TRUE(juce::File::isAbsolutePath(Platform::getSpecialFolder(kind).getFullPathName()));

    // Installed content follows XDG's data home, falling back to ~/.local/share.
    auto* previous = std::getenv("XDG_DATA_HOME");
    std::string saved = previous != nullptr ? previous : "";
    ::setenv("XDG_DATA_HOME", "/tmp/runa-xdg", 1);
    EXPECT_EQ(Platform::getSpecialFolder(F::ProgramFiles).getFullPathName(), "/tmp/runa-xdg");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(Platform::getSpecialFolder(F::ProgramFiles),
              juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share"));
    previous != nullptr ? ::setenv("XDG_DATA_HOME", saved.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");

    EXPECT_STREQ(Platform::getLinkFileName(), "LinkWindows");
    EXPECT_TRUE(Platform::readRegistryString("HKEY_CURRENT_USER\\Software", "x").isEmpty());

    juce::TemporaryFile temp(".txt");
    auto path = temp.getFile().getParentDirectory().getChildFile(juce::CharPointer_UTF8("f\xc3\xbcr.txt"));
    ASSERT_TRUE(path.replaceWithText("abc"));

    auto* f = Platform::openFileUtf8(path.getFullPathName().toRawUTF8(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[4] = {};
    EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
    EXPECT_STREQ(buf, "abc");
    std::fclose(f);
    path.deleteFile();

    EXPECT_EQ(Platform::openFileUtf8("/nonexistent/x", "rb"), nullptr);
    EXPECT_EQ(Platform::openFileUtf8(nullptr, "rb"), nullptr);
    EXPECT_EQ(Platform::openFileUtf8(path.getParentDirectory().getFullPathName().toRawUTF8(), "rb"), nullptr);
}

} // namespace runa
