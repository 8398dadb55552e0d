#include "scripting/interpreter/ScopedBlockStatement.h"

#include "tests/scripting/interpreter/ScriptEngineFixture.h"

namespace runa
{
namespace
{

using ScopedStatementTest = testing_helpers::ScriptEngineFixture;

TEST_F(ScopedStatementTest, SetterHoldsTheValueForTheBlockAndRestoresIt)
{
    run("var x = 1; var inside = 0; { .set(x, 5); inside = x; }");
    EXPECT_EQ(static_cast<int>(eval("inside")), 5);
    EXPECT_EQ(static_cast<int>(eval("x")), 1);

    // Also when the block ends with an error.
    run("function failing() { { .set(x, 9); undefinedFunction(); } }");
    errorOf("failing();");
    EXPECT_EQ(static_cast<int>(eval("x")), 1);
}

TEST_F(ScopedStatementTest, RecursiveRunsOfOneBlockRestoreTheirOwnValues)
{
    run("var level = -1; var log = [];"
        "function rec(n) { { .set(level, n); if (n > 0) { rec(n - 1); } log[log.length] = level; } }"
        "rec(2);");

    EXPECT_EQ(static_cast<int>(eval("level")), -1);
    EXPECT_EQ(static_cast<int>(eval("log[0]")), 0);
    EXPECT_EQ(static_cast<int>(eval("log[1]")), 1);
    EXPECT_EQ(static_cast<int>(eval("log[2]")), 2);
}

TEST_F(ScopedStatementTest, ActivationConditionSkipsEnteringAndLeaving)
{
    run("var y = 1; var seen = 0; var active = false;"
        "function probe() { { .if(active): set(y, 7); seen = y; } }");
    run("probe();");
    EXPECT_EQ(static_cast<int>(eval("seen")), 1);

    run("active = true; probe();");
    EXPECT_EQ(static_cast<int>(eval("seen")), 7);
    EXPECT_EQ(static_cast<int>(eval("y")), 1);
}

TEST_F(ScopedStatementTest, LeavingRunsInReverseOrder)
{
    run("var v = 0; var during = 0; { .set(v, 1) .set(v, 2) during = v; }");
    EXPECT_EQ(static_cast<int>(eval("during")), 2);
    EXPECT_EQ(static_cast<int>(eval("v")), 0);
}

TEST_F(ScopedStatementTest, BypassOfSomethingThatIsNoBroadcasterRaises)
{
    EXPECT_TRUE(errorOf("var notABroadcaster = 1; { .bypass(notABroadcaster); }")
                    .startsWith("expression is not a broadcaster"));
}

} // namespace
} // namespace runa
