/*
 * Checks that a DelayedFunctionCaller runs its function once from the message loop and then
 * deletes itself, which is why the test creates it with a bare new.
 */
#include "core/objects/DelayedFunctionCaller.h"
#include "tests/core/dispatch/DispatchTestHelpers.h"

namespace runa
{
namespace
{

TEST(DelayedFunctionCaller, CallsOnceAfterTheDelayAndDeletesItself)
{
    struct Tracked : public DelayedFunctionCaller
    {
        Tracked(std::function<void()> f, bool& d) : DelayedFunctionCaller(std::move(f), 40), deleted(d) {}
        ~Tracked() override { deleted = true; }
        // Refers to a local of the test, as the object is gone by the time the flag is read.
        bool& deleted;
    };

    int calls = 0;
    bool deleted = false;

    new Tracked([&] { ++calls; }, deleted);

    EXPECT_EQ(calls, 0) << "called from the timer, not at construction";
    EXPECT_TRUE(dispatch::test::runMessageLoopUntil([&] { return calls > 0; }));
    EXPECT_TRUE(deleted);

    // Keeps the loop running so that a repeating timer would show up as a second call.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(calls, 1);

    // an empty function is allowed
    new DelayedFunctionCaller({}, 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

} // namespace
} // namespace runa
