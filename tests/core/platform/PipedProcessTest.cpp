// A program with its input from this side: what is written comes back, and
// writing to a program that ended fails instead of ending the host.

#include "core/platform/PipedProcess.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(PipedProcess, InputWrittenReachesTheProgram)
{
    PipedProcess p;
    ASSERT_TRUE(p.start({"cat"}, true));
    ASSERT_GE(p.getInputHandle(), 0);

    const std::string text = "through the socket";
    ASSERT_EQ(p.write(text.data(), static_cast<int>(text.size()), 1000), static_cast<int>(text.size()));
    p.closeInput();

    juce::MemoryOutputStream out;
    char chunk[64];

    for (int n; (n = p.read(chunk, sizeof(chunk), 5000)) > 0;)
        out.write(chunk, static_cast<size_t>(n));

    EXPECT_EQ(out.toString(), juce::String(text));
    EXPECT_EQ(p.waitForExit(5000), 0);
}

TEST(PipedProcess, WritingToAProgramThatEndedFails)
{
    PipedProcess p;
    ASSERT_TRUE(p.start({"true"}, true));
    EXPECT_EQ(p.waitForExit(5000), 0);

    const char text[] = "nobody reads this";
    EXPECT_EQ(p.write(text, sizeof(text), 100), -1);

    // without input the program reads /dev/null, and nothing is written
    PipedProcess q;
    ASSERT_TRUE(q.start({"true"}));
    EXPECT_EQ(q.getInputHandle(), -1);
    EXPECT_EQ(q.write(text, sizeof(text), 0), -1);
}

} // namespace
} // namespace runa
