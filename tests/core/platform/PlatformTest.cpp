#include "core/platform/Platform.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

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
        {"C:\\Samples", true, true},      {"d:\\x", true, true},          {"C:/Samples", false, false},
        {"/home/user", false, true},      {"Samples/Strings", false, false}, {"{PROJECT_FOLDER}x.wav", false, false},
        {"{/abs}", false, false},         {"", false, false},             {"1:\\x", false, true},
    };

    for (auto& c : cases)
    {
        EXPECT_EQ(Platform::isDrivePath(c.text), c.drive) << c.text;
        EXPECT_EQ(Platform::isAbsolutePath(c.text), c.absolute) << c.text;
    }
}

TEST(Platform, FoldersAndFiles)
{
    EXPECT_TRUE(Platform::getSpecialFolder(Platform::SpecialFolder::UserApplicationData).isAbsolutePath(
        Platform::getSpecialFolder(Platform::SpecialFolder::UserApplicationData).getFullPathName()));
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
}

} // namespace runa
