// The module type constants of the interface script's owner, the master
// chain, against the allowed types of its four fixed chains.

#include "scripting/api/ModuleIds.h"
#include "modules/core/Chain.h"
#include "modules/core/FactoryType.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

namespace runa
{
namespace
{

// Checks that the constants ModuleIds offers are the types its owner's fixed chains allow, without
// repeats and in sorted order. The expected names come from the chains' factories and are compared
// with the static list, with what a script reads, and with the object's own constant names and
// values. The constructor compiles a one-line script first, so that expressions can be evaluated
// later.
class ModuleIdsTest : public test::ScriptModuleTest
{
protected:
    ModuleIdsTest()
    {
        const auto r = compile("var out;");
        EXPECT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }
};

TEST_F(ModuleIdsTest, EachAllowedTypeOnceInAscendingOrder)
{
    juce::StringArray expected;
    int numEntries = 0;

    for (int i = 0; i < mc.getChain().getNumFixedChains(); ++i)
    {
        auto* chain = dynamic_cast<Chain*>(mc.getChain().getChild(i));
        ASSERT_NE(chain, nullptr);

        for (const auto& entry : chain->getFactoryType()->getAllowedTypes())
        {
            expected.addIfNotAlreadyThere(entry.type.toString());
            ++numEntries;
        }
    }

    // More entries than distinct names means that some type was listed twice. Without such a type
    // the size check below would pass even if repeats were never removed.
    ASSERT_GT(numEntries, expected.size()) << "the fixture needs a type two chains accept";

    const auto ids = ScriptingApi::ModuleIds::collectTypeIds(&mc.getChain());
    EXPECT_EQ(ids.size(), expected.size());

    // A strict comparison also fails for equal neighbours, so this loop covers uniqueness as well
    // as order.
    for (int i = 1; i < ids.size(); ++i)
        EXPECT_LT(ids[i - 1].compare(ids[i]), 0) << ids[i - 1] << " " << ids[i];

    int numReadByScript = 0;

    for (const auto& id : expected)
    {
        EXPECT_TRUE(ids.contains(id)) << id;

        // ids with spaces are no script names
        if (id.containsChar(' '))
            continue;

        EXPECT_EQ(eval("ModuleIds." + id), id);
        ++numReadByScript;
    }

    // Fails if the loop skipped every id for its spaces and so read nothing through the script.
    EXPECT_GT(numReadByScript, 0);

    juce::ReferenceCountedObjectPtr<ScriptingApi::ModuleIds> m(new ScriptingApi::ModuleIds(&mc.getChain()));
    juce::Array<juce::Identifier> names;
    m->collectConstantNames(names);
    // The loop below indexes the names by the size of ids, so the sizes have to match first.
    ASSERT_EQ(names.size(), ids.size());

    for (int i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(names[i].toString(), ids[i]);
        EXPECT_EQ(m->constantValueAt(i).toString(), ids[i]);
    }

    juce::Array<juce::Identifier> methods;
    m->collectMethodNames(methods);
    EXPECT_TRUE(methods.isEmpty());
}

TEST_F(ModuleIdsTest, NoOwnerGivesNoConstants)
{
    juce::ReferenceCountedObjectPtr<ScriptingApi::ModuleIds> m(new ScriptingApi::ModuleIds(nullptr));
    EXPECT_EQ(m->getNumConstants(), 0);
}

} // namespace
} // namespace runa
