/*
 * Saves module trees to a juce::ValueTree, loads them into other modules and compares the two,
 * both directly and through the base64 text form. The first tests fix the layout of the saved
 * tree, the round trips reuse one source chain, and the table of edited trees shows how much of a
 * damaged tree is still restored. A restored chain is mostly judged by saving it again, so a
 * change to saving can break the loading tests too. Modules come from the fixture's make and are
 * owned by it, while children made with addNew belong to their chain. Removal of old children may
 * finish in a queued job, so jobs are flushed before deletion is checked.
 */
#include "tests/modules/core/TestModules.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace runa
{
namespace
{

using test::ModuleTest;
using test::TestChain;
using test::TestProcessor;

using DT = dispatch::DispatchType;

// Keeps the stored order, so comparing the result with a vector checks the order of the properties
// as well as their names.
std::vector<juce::String> propertyNames(const juce::ValueTree& v)
{
    std::vector<juce::String> names;

    for (int i = 0; i < v.getNumProperties(); ++i)
        names.push_back(v.getPropertyName(i).toString());

    return names;
}

// Lists direct children only, in tree order; nested levels have to be asked for separately.
std::vector<juce::String> childTypes(const juce::ValueTree& v)
{
    std::vector<juce::String> types;

    for (const auto& c : v)
        types.push_back(c.getType().toString());

    return types;
}

// Builds by hand the layout that saveToValueTree writes, with P0 as the one attribute. Test cases
// pass a p0 other than 0.5 where it matters, because 0.5 is what a new TestProcessor holds and a
// restored value could not be told from an untouched one.
juce::ValueTree processorTree(const juce::String& type, const juce::String& id, float p0 = 0.5f)
{
    juce::ValueTree v("Processor");
    v.setProperty("Type", type, nullptr);
    v.setProperty("ID", id, nullptr);
    v.setProperty("Bypassed", false, nullptr);
    v.setProperty("P0", p0, nullptr);
    v.addChild(juce::ValueTree("EditorStates"), -1, nullptr);
    v.addChild(juce::ValueTree("ChildProcessors"), -1, nullptr);
    return v;
}

/** The dynamic children of a chain: type text, ID and attribute 0. */
struct ChildInfo
{
    juce::String type;
    juce::String id;
    float p0;

    // Exact float comparison is enough here: the expected 0.1f is the same literal that went into
    // the tree, and a float stored as a double and read back loses nothing.
    bool operator==(const ChildInfo& o) const { return type == o.type && id == o.id && p0 == o.p0; }
};

// Lets GoogleTest print readable children, such as TestProcessor/A/0.5, when a comparison of lists
// fails.
std::ostream& operator<<(std::ostream& os, const ChildInfo& c)
{
    return os << c.type << "/" << c.id << "/" << c.p0;
}

// Reads through the handler, which does not count fixed chains, so a chain with one fixed chain
// and two added modules gives two entries.
std::vector<ChildInfo> dynamicChildren(TestChain& c)
{
    std::vector<ChildInfo> result;

    for (int i = 0; i < c.getHandler()->getNumProcessors(); ++i)
    {
        auto* p = c.getHandler()->getProcessor(i);
        result.push_back({p->getType().toString(), p->getId(), p->getAttribute(0)});
    }

    return result;
}

using ProcessorStateTest = ModuleTest;

TEST_F(ProcessorStateTest, SavedTreeHoldsTheBasePropertiesFirst)
{
    auto* p = make<TestProcessor>("Module", 2);
    const auto v = p->saveToValueTree();

    EXPECT_EQ(v.getType().toString(), "Processor");
    EXPECT_EQ(propertyNames(v), (std::vector<juce::String>{"Type", "ID", "Bypassed", "P0", "P1"}));
    EXPECT_EQ(v["Type"].toString(), "TestProcessor");
    EXPECT_EQ(v["ID"].toString(), "Module");
    EXPECT_TRUE(v["Bypassed"].isBool());
    EXPECT_EQ(childTypes(v), (std::vector<juce::String>{"EditorStates", "ChildProcessors"}));

    const auto states = v.getChildWithName("EditorStates");
    // Folded is missing from a new module's states although it reads as false; once it has been
    // set it is written too, as EditorStatesTravelWithTheTree shows.
    EXPECT_EQ(propertyNames(states), (std::vector<juce::String>{"BodyShown", "Visible", "Solo"}));
    // Editor states are stored as the text 1 or 0, unlike Bypassed above, which is a real bool.
    // Code that reads the tree has to expect both forms.
    EXPECT_TRUE(states["BodyShown"].isString());
    EXPECT_EQ(states["BodyShown"].toString(), "1");
    EXPECT_EQ(states["Visible"].toString(), "1");
    EXPECT_EQ(states["Solo"].toString(), "0");

    EXPECT_EQ(v.getChildWithName("ChildProcessors").getNumChildren(), 0);
}

TEST_F(ProcessorStateTest, ChildTreesListFixedChainsFirst)
{
    auto* c = make<TestChain>("Root", 2);
    c->addNew(TestProcessor::getClassType(), "A");
    c->addNew("TestChain", "B");
    // Goes into the first fixed chain, not into the root, so it must turn up one level deeper and
    // not among the root's four entries.
    c->getFixedChain(0)->addNew(TestProcessor::getClassType(), "Inner");

    const auto children = c->saveToValueTree().getChildWithName("ChildProcessors");
    // Two fixed chains and two added modules make four. Loading depends on the fixed ones taking
    // the first places.
    ASSERT_EQ(children.getNumChildren(), 4);

    std::vector<juce::String> ids;

    for (const auto& k : children)
        ids.push_back(k["ID"].toString());

    EXPECT_EQ(ids, (std::vector<juce::String>{"Root Fixed0", "Root Fixed1", "A", "B"}));
    EXPECT_EQ(children.getChild(0).getChildWithName("ChildProcessors").getChild(0)["ID"].toString(), "Inner");
}

/** A tree with a fixed chain, bypass, changed attributes and a nested chain,
    built through the factory. */
class StateRoundTrip : public ModuleTest
{
protected:
    // Gives the attributes it sets and two bypass flags values that a new module does not have, so
    // a value lost on the way shows up as a difference. Attributes left alone, such as attribute 1
    // of A, cover the defaults. The handler of the result holds A and B; C sits one level down in
    // B.
    TestChain* buildSource()
    {
        auto* source = make<TestChain>("Root", 1);
        source->setAttribute(0, 0.25f, DT::dontSendNotification);
        source->getFixedChain(0)->setAttribute(0, 0.75f, DT::dontSendNotification);
        source->getFixedChain(0)->setBypassed(true, DT::dontSendNotification);

        auto* a = source->addNew(TestProcessor::getClassType(), "A");
        a->setAttribute(0, 0.1f, DT::dontSendNotification);
        a->setAttribute(2, 0.9f, DT::dontSendNotification);
        a->setBypassed(true, DT::dontSendNotification);

        auto* b = dynamic_cast<TestChain*>(source->addNew("TestChain", "B"));
        b->addNew(TestProcessor::getClassType(), "C")->setAttribute(1, 0.0f, DT::dontSendNotification);
        return source;
    }
};

TEST_F(StateRoundTrip, RestoringIntoAFreshChainGivesAnEqualTree)
{
    const auto original = buildSource()->saveToValueTree();

    // The target repeats the source's ID and its number of fixed chains. The ID is part of the
    // compared tree, and the fixed chains must already exist because loading fills them rather
    // than creating them.
    auto* target = make<TestChain>("Root", 1);
    target->loadFromValueTree(original);

    // isEquivalentTo compares type, properties and children at every level, so one check covers
    // the nested chain as well; both trees are printed on failure.
    EXPECT_TRUE(target->saveToValueTree().isEquivalentTo(original)) << target->saveToValueTree().toXmlString() << "\n"
                                                                    << original.toXmlString();
    EXPECT_TRUE(target->getFixedChain(0)->isBypassed());

    auto* a = target->getHandler()->getProcessor(0);
    ASSERT_NE(a, nullptr);
    // The recreated child must point to its new chain, a link that the saved tree does not
    // contain.
    EXPECT_EQ(a->getParentProcessor(false), target);
    EXPECT_TRUE(a->isBypassed());
    EXPECT_FLOAT_EQ(a->getAttribute(2), 0.9f);
}

TEST_F(StateRoundTrip, EditorStatesTravelWithTheTree)
{
    auto* source = buildSource();
    auto* a = source->getHandler()->getProcessor(0);
    // Both values are the opposite of a new module's, while Visible and Solo stay untouched as a
    // control.
    a->setEditorState(Processor::Folded, true);
    a->setEditorState(Processor::BodyShown, false);
    const auto tree = source->saveToValueTree();
    // Index 1 is A, since the single fixed chain takes index 0.
    const auto saved = tree.getChildWithName("ChildProcessors").getChild(1).getChildWithName("EditorStates");
    EXPECT_EQ(saved["Folded"].toString(), "1");

    auto* target = make<TestChain>("Root", 1);
    target->loadFromValueTree(tree);
    auto* restored = target->getHandler()->getProcessor(0);
    EXPECT_TRUE(restored->getEditorState(Processor::Folded));
    EXPECT_FALSE(restored->getEditorState(Processor::BodyShown));
    EXPECT_TRUE(restored->getEditorState(Processor::Visible));
    EXPECT_FALSE(restored->getEditorState(Processor::Solo));
    EXPECT_TRUE(restored->saveToValueTree().getChildWithName("EditorStates").isEquivalentTo(saved));

    // a tree without the child leaves the states alone
    auto withoutStates = restored->saveToValueTree();
    withoutStates.removeChild(withoutStates.getChildWithName("EditorStates"), nullptr);
    // The tree was taken while Solo was still false. If loading reset the states or took them from
    // anywhere else, Solo would not stay true.
    restored->setEditorState(Processor::Solo, true);
    restored->loadFromValueTree(withoutStates);
    EXPECT_TRUE(restored->getEditorState(Processor::Solo));
    EXPECT_TRUE(restored->getEditorState(Processor::Folded));
}

TEST_F(StateRoundTrip, StateTextCarriesTheWholeTree)
{
    auto* source = buildSource();
    const auto text = getStateAsBase64(source, false, false);

    auto* target = make<TestChain>("Root", 1);
    EXPECT_TRUE(restoreStateFromBase64(target, text, false));
    // The source is saved again instead of comparing texts, so the check rests on the restored
    // modules and not on the compressed bytes.
    EXPECT_TRUE(target->saveToValueTree().isEquivalentTo(source->saveToValueTree()));
}

TEST_F(StateRoundTrip, RestoringReplacesTheOldChildren)
{
    auto* target = make<TestChain>("Root", 1);
    // Has the type and ID of a child in the incoming tree, which makes it the likeliest candidate
    // for reuse; the weak reference tells whether it was replaced.
    auto* old = target->addNew(TestProcessor::getClassType(), "A");
    juce::WeakReference<Processor> oldRef(old);

    std::vector<int> log;

    // Adds one entry per deletion, so the expected log of a single 1 also rules out a second
    // notification.
    struct Watch : public Processor::DeleteListener
    {
        explicit Watch(std::vector<int>* l) : log(l) {}
        void onProcessorDeleted(Processor*) override { log->push_back(1); }
        void refreshChildEditors(bool) override {}
        std::vector<int>* log;
    } watch(&log);

    old->addDeleteListener(&watch);

    target->loadFromValueTree(buildSource()->saveToValueTree());

    EXPECT_NE(target->getHandler()->getProcessor(0), nullptr);
    // Runs the queued jobs before looking at the old module, since its deletion may still be
    // waiting there when loadFromValueTree returns.
    EXPECT_TRUE(flushDeferredJobs());
    EXPECT_EQ(oldRef.get(), nullptr) << "dynamic children are recreated, never reused";
    EXPECT_EQ(log, (std::vector<int>{1}));
    // A and B. The fixed chain is not counted, C belongs to B, and the old A must not remain
    // beside the new one.
    EXPECT_EQ(target->getHandler()->getNumProcessors(), 2);
}

TEST_F(StateRoundTrip, StateTextKeepsTheModulesOwnId)
{
    auto* source = buildSource();
    // Changed after building, so the text carries an ID that differs from the target's. The
    // attribute and the children must come across while the name stays.
    source->setId("Elsewhere");
    const auto text = getStateAsBase64(source, false, false);

    auto* target = make<TestChain>("Root", 1);
    EXPECT_TRUE(restoreStateFromBase64(target, text, false));
    EXPECT_EQ(target->getId(), "Root");
    // The dispatcher holds an ID of its own, so it has to be checked apart from getId.
    EXPECT_EQ(target->getDispatcher().getDispatchId().toString(), "Root");
    EXPECT_FLOAT_EQ(target->getAttribute(0), 0.25f);
    EXPECT_EQ(target->getHandler()->getNumProcessors(), 2);
}

TEST_F(ProcessorStateTest, StateTextIsCountDotThenJuceBase64OfLevel9Zlib)
{
    auto* p = make<TestProcessor>("Module");
    const auto tree = p->saveToValueTree();
    const auto text = base64FromValueTree(tree);

    juce::MemoryBlock bytes;
    // Juce's base64 form starts with the byte count and a dot, so a block of 120 bytes begins with
    // 120. and ordinary base64 decoders do not read it.
    ASSERT_TRUE(bytes.fromBase64Encoding(text));
    EXPECT_TRUE(text.startsWith(juce::String(static_cast<int>(bytes.getSize())) + "."));
    // Guards the two reads below, which index the block directly.
    ASSERT_GT(bytes.getSize(), 2u);
    EXPECT_EQ(static_cast<juce::uint8>(bytes[0]), 0x78) << "zlib header";
    // The top two bits hold the compression level: 0xda shifted right by six is 3, the highest
    // zlib can note there.
    EXPECT_EQ(static_cast<juce::uint8>(bytes[1]), 0xda) << "best compression";

    EXPECT_TRUE(valueTreeFromBase64(text).isEquivalentTo(tree));
    EXPECT_EQ(getStateAsBase64(p, false, false), text);
    EXPECT_TRUE(getStateAsBase64(p, false, true).isEmpty()) << "no scripted interface";
}

TEST_F(ProcessorStateTest, TextThatDoesNotDecodeChangesNothing)
{
    juce::MemoryOutputStream notATree;

    {
        // The compressor writes its last data when it is destroyed, so it needs its own scope to
        // end before notATree is read.
        juce::GZIPCompressorOutputStream z(notATree, 9);
        z.writeString("plain words, not a tree");
    }

    juce::MemoryOutputStream noZlib;
    noZlib.writeString("not compressed");

    // Each text breaks at a different point. Some have no count and dot; 5.AAAAAAAA has enough
    // characters for its five bytes (8 times 6 is 48 bits against 40) but no compressed tree in
    // them; 999999.AB claims far more than two characters can hold; the twenty-digit count exceeds
    // a 64-bit integer. Then come compressed plain words, uncompressed words, and a real tree with
    // its end cut off.
    const juce::String texts[] = {"",
                                  "abc",
                                  "12",
                                  "5.AAAAAAAA",
                                  "999999.AB",
                                  "99999999999999999999.AB",
                                  notATree.getMemoryBlock().toBase64Encoding(),
                                  noZlib.getMemoryBlock().toBase64Encoding(),
                                  base64FromValueTree(juce::ValueTree("Processor")).dropLastCharacters(6)};

    auto* target = make<TestChain>("Root");
    // Child, attribute and bypass all differ from a new chain, so even a partly applied text would
    // alter the saved tree.
    target->addNew(TestProcessor::getClassType(), "Keep");
    target->setAttribute(0, 0.3f, DT::dontSendNotification);
    target->setBypassed(true, DT::dontSendNotification);
    const auto before = target->saveToValueTree();

    for (const auto& t : texts)
    {
        EXPECT_FALSE(valueTreeFromBase64(t).isValid()) << t;
        EXPECT_FALSE(restoreStateFromBase64(target, t, false)) << t;
        // Checked after each text against the same snapshot, so the first text that changes
        // anything is named in the failure.
        EXPECT_TRUE(target->saveToValueTree().isEquivalentTo(before)) << t;
    }

    // the base keeps bypass and children of an invalid tree; module types
    // read their own properties with defaults
    target->loadFromValueTree(juce::ValueTree());
    EXPECT_TRUE(target->isBypassed());
    ASSERT_EQ(target->getHandler()->getNumProcessors(), 1);
    EXPECT_EQ(target->getHandler()->getProcessor(0)->getId(), "Keep");
}

struct BadTreeCase
{
    const char* name;
    // Receives a handle to the node inside the full tree. ValueTree handles share their data, so
    // edits reach that tree without being written back, and a case can even detach the node from
    // its parent.
    std::function<void(juce::ValueTree& childProcessors)> edit;
    std::vector<ChildInfo> expectedChildren;
    // True if saved values were loaded into the children, not merely if children were created. It
    // is read from the fixed chain: 0.2 when loaded, 1.0 when left as new.
    bool childrenRestored;
};

class BadChildTrees : public ModuleTest, public ::testing::WithParamInterface<BadTreeCase>
{
};

// The expected results show two stages: children are first created from type and ID, and their
// values are loaded afterwards, provided the first stage worked out. A failure therefore leaves
// the children created so far with default values, and the fixed chains untouched.
TEST_P(BadChildTrees, RestoreWhatTheyCanAndNeverCrash)
{
    const auto& c = GetParam();

    // a valid tree of one fixed chain (Gain 0.2) that the case edits
    auto* source = make<TestChain>("Root", 1);
    source->getFixedChain(0)->setAttribute(0, 0.2f, DT::dontSendNotification);
    auto tree = source->saveToValueTree();
    auto children = tree.getChildWithName("ChildProcessors");
    c.edit(children);

    auto* target = make<TestChain>("Root", 1);
    // Appears in none of the expected lists: old children go away even if the new ones cannot be
    // built or the ChildProcessors node is missing.
    target->addNew(TestProcessor::getClassType(), "Old");
    target->loadFromValueTree(tree);

    EXPECT_EQ(dynamicChildren(*target), c.expectedChildren);
    EXPECT_FLOAT_EQ(target->getFixedChain(0)->getAttribute(0), c.childrenRestored ? 0.2f : 1.0f);
    EXPECT_TRUE(flushDeferredJobs());
}

// Lives at namespace scope so that the lambdas below can use it without a capture.
const auto tp = TestProcessor::getClassType().toString();

INSTANTIATE_TEST_SUITE_P(
    ModuleTree, BadChildTrees,
    ::testing::Values(
        BadTreeCase{"AllKnown",
                    [](juce::ValueTree& c)
                    {
                        c.addChild(processorTree(tp, "A", 0.1f), -1, nullptr);
                        c.addChild(processorTree(tp, "B", 0.2f), -1, nullptr);
                    },
                    {{tp, "A", 0.1f}, {tp, "B", 0.2f}},
                    true},
        BadTreeCase{"UnknownTypeStopsTheRebuild",
                    [](juce::ValueTree& c)
                    {
                        // A is created before the unknown type is met and B is never reached. A
                        // shows 0.5 instead of its saved 0.1 because the values are no longer
                        // loaded.
                        c.addChild(processorTree(tp, "A", 0.1f), -1, nullptr);
                        c.addChild(processorTree("NoSuchModule", "X", 0.2f), -1, nullptr);
                        c.addChild(processorTree(tp, "B", 0.3f), -1, nullptr);
                    },
                    {{tp, "A", 0.5f}},
                    false},
        BadTreeCase{"MissingTypeStopsTheRebuild",
                    [](juce::ValueTree& c)
                    {
                        // The very first added entry fails, so no dynamic child is created at all.
                        auto k = processorTree(tp, "A", 0.1f);
                        k.removeProperty("Type", nullptr);
                        c.addChild(k, -1, nullptr);
                    },
                    {},
                    false},
        BadTreeCase{"ForeignChildIsSkippedButMismatchesTheCount",
                    [](juce::ValueTree& c)
                    {
                        // The node ends up with four entries (fixed chain, A, Foreign, B) for
                        // three modules. Both modules exist, but because the numbers differ none
                        // of the saved values is loaded.
                        c.addChild(processorTree(tp, "A", 0.1f), -1, nullptr);
                        c.addChild(juce::ValueTree("Foreign"), -1, nullptr);
                        c.addChild(processorTree(tp, "B", 0.2f), -1, nullptr);
                    },
                    {{tp, "A", 0.5f}, {tp, "B", 0.5f}},
                    false},
        BadTreeCase{
            "MissingChildProcessors", [](juce::ValueTree& c) { c.getParent().removeChild(c, nullptr); }, {}, false},
        BadTreeCase{"FewerEntriesThanFixedChains", [](juce::ValueTree& c) { c.removeAllChildren(nullptr); }, {}, false},
        BadTreeCase{"SameIdTwiceBothGetTheFirst",
                    [](juce::ValueTree& c)
                    {
                        // Entries are looked up by ID, so both modules find the first A and get
                        // 0.1; the 0.9 of the second is not used.
                        c.addChild(processorTree(tp, "A", 0.1f), -1, nullptr);
                        c.addChild(processorTree(tp, "A", 0.9f), -1, nullptr);
                    },
                    {{tp, "A", 0.1f}, {tp, "A", 0.1f}},
                    true},
        BadTreeCase{"MissingIdNeverMatches",
                    [](juce::ValueTree& c)
                    {
                        // The child is still created, but no entry can be matched to it, so it
                        // stays at 0.5. The fixed chain does get its 0.2, since the number of
                        // entries is right.
                        auto k = processorTree(tp, "", 0.1f);
                        k.removeProperty("ID", nullptr);
                        c.addChild(k, -1, nullptr);
                    },
                    {{tp, "", 0.5f}},
                    true},
        BadTreeCase{"AttributesBeyondTheModulesAreIgnored",
                    [](juce::ValueTree& c)
                    {
                        auto k = processorTree(tp, "A", 0.1f);
                        // Neither the index outside the module's range nor the text in P1 may keep
                        // P0 from being loaded.
                        k.setProperty("P7", 3.0f, nullptr);
                        k.setProperty("P1", "not a number", nullptr);
                        c.addChild(k, -1, nullptr);
                    },
                    {{tp, "A", 0.1f}},
                    true},
        BadTreeCase{"WrongTypeInsideAFixedChainOnlyHitsThatChain",
                    [](juce::ValueTree& c)
                    {
                        // Child 0 is the fixed chain. Its own rebuild fails, yet its attribute and
                        // the sibling A are restored, because each chain judges its own list of
                        // children.
                        c.getChild(0)
                            .getChildWithName("ChildProcessors")
                            .addChild(processorTree("NoSuchModule", "X"), -1, nullptr);
                        c.addChild(processorTree(tp, "A", 0.1f), -1, nullptr);
                    },
                    {{tp, "A", 0.1f}},
                    true}),
    [](const ::testing::TestParamInfo<BadTreeCase>& info) { return std::string(info.param.name); });

TEST_F(ProcessorStateTest, MissingBypassReadsAsFalse)
{
    auto* p = make<TestProcessor>("Module");
    // Starts from true, so that a missing property shows as a reset to false and not as a value
    // left alone.
    p->setBypassed(true, DT::dontSendNotification);

    auto v = p->saveToValueTree();
    v.removeProperty("Bypassed", nullptr);
    p->loadFromValueTree(v);
    EXPECT_FALSE(p->isBypassed());
}

} // namespace
} // namespace runa
