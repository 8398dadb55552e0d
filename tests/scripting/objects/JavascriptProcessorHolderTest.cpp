// A script processor as the holder of its engine's debug rows.

#include "scripting/objects/JavascriptThreadPool.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

namespace runa
{
namespace
{

// Writes down the announcements of its holder and, for each kind, the provider the holder returned
// at that moment, so a test can tell whether a call came before or after the engine was replaced.
struct Tool : public ApiProviderBase::ApiComponentBase
{
    explicit Tool(ApiProviderBase::Holder* h) : ApiComponentBase(h) {}

    void providerCleared() override
    {
        log.add("cleared");
        providerWhenCleared = getProviderBase();
    }

    void providerWasRebuilt() override
    {
        log.add("rebuilt");
        providerWhenRebuilt = getProviderBase();
    }

    juce::StringArray log;
    ApiProviderBase* providerWhenCleared = nullptr;
    ApiProviderBase* providerWhenRebuilt = nullptr;
};

class ProcessorHolderTest : public test::ScriptModuleTest
{
};

TEST_F(ProcessorHolderTest, EachCompileClearsBeforeAndRebuildsAfter)
{
    // Has to exist before the compile to be told about it.
    Tool tool(processor);

    ASSERT_TRUE(compile("var x = 1;").r.wasOk());
    EXPECT_EQ(tool.log.joinIntoString(" "), "cleared rebuilt");
    EXPECT_EQ(tool.providerWhenRebuilt, processor->getScriptEngine());

    // Kept only to compare addresses, since the next compile replaces the engine it belongs to.
    auto* first = processor->getProviderBase();
    ASSERT_TRUE(compile("var x = 2;").r.wasOk());
    EXPECT_EQ(tool.log.joinIntoString(" "), "cleared rebuilt cleared rebuilt");
    EXPECT_EQ(tool.providerWhenCleared, first) << "told before the engine is replaced";
    EXPECT_EQ(processor->getProviderBase(), processor->getScriptEngine());

    ASSERT_FALSE(compile("var x = ;").r.wasOk());
    // Two entries per compile: the third one adds cleared and rebuilt although its script has a
    // syntax error.
    EXPECT_EQ(tool.log.size(), 6) << "a failed compile is announced too";
    EXPECT_FALSE(processor->isCompiling());
}

TEST_F(ProcessorHolderTest, TheCompileLockIsTheDrawLockAndTheFontTheControllers)
{
    // Compares addresses: both calls must give the same lock object, not two that behave alike.
    EXPECT_EQ(&processor->getCompileLock(), &mc.getJavascriptThreadPool().getDrawLock());
    EXPECT_EQ(processor->getCodeFontSize(), static_cast<int>(mc.getCodeFontSize()));
    EXPECT_FALSE(processor->getScriptApiTree().isValid()) << "the editor hooks keep their defaults";
}

} // namespace
} // namespace runa
