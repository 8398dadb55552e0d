#include "core/valuetree/VarTreeConversion.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

juce::var makeObject(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();

    for (const auto& p : properties)
        o->setProperty(p.first, p.second);

    return juce::var(o);
}

TEST(VarTreeConversion, ObjectsArraysAndPlainValuesRoundTrip)
{
    const auto inner = makeObject({{"name", "warm"}});
    const auto element = makeObject({{"x", 2}});
    const auto state = makeObject(
        {{"volume", 0.5}, {"tone", inner}, {"steps", juce::Array<juce::var>{1, element, "three"}}, {"label", "main"}});

    const auto tree = valueTreeFromVar(state, "CustomJSON");
    ASSERT_EQ(tree.getType().toString(), "CustomJSON");
    EXPECT_EQ(tree.getProperty("label").toString(), "main");
    EXPECT_EQ(tree.getChildWithName("tone").getProperty("name").toString(), "warm");

    const auto steps = tree.getChildWithName("steps");
    ASSERT_EQ(steps.getNumChildren(), 3);
    EXPECT_EQ(static_cast<int>(steps.getChild(0).getProperty("value")), 1);
    EXPECT_EQ(static_cast<int>(steps.getChild(1).getProperty("x")), 2);

    const auto back = varFromValueTree(tree);
    EXPECT_DOUBLE_EQ(static_cast<double>(back["volume"]), 0.5);
    EXPECT_EQ(back["tone"]["name"].toString(), "warm");
    ASSERT_TRUE(back["steps"].isArray());
    EXPECT_EQ(static_cast<int>(back["steps"][0]), 1);
    EXPECT_EQ(static_cast<int>(back["steps"][1]["x"]), 2);
    EXPECT_EQ(back["steps"][2].toString(), "three");
}

TEST(VarTreeConversion, TopLevelArraysListAndOtherValuesAddNothing)
{
    const auto list = valueTreeFromVar(juce::Array<juce::var>{4, 5}, "List");
    ASSERT_EQ(list.getNumChildren(), 2);
    EXPECT_EQ(static_cast<int>(list.getChild(1).getProperty("value")), 5);

    for (const auto& plain : {juce::var(3), juce::var("text"), juce::var()})
    {
        const auto v = valueTreeFromVar(plain, "Plain");
        EXPECT_TRUE(v.isValid());
        EXPECT_EQ(v.getNumProperties(), 0);
        EXPECT_EQ(v.getNumChildren(), 0);
    }
}

TEST(VarTreeConversion, AnObjectHoldingItselfEndsInsteadOfOverflowingTheStack)
{
    auto* o = new juce::DynamicObject();
    juce::var self(o);
    o->setProperty("level", 1);
    o->setProperty("self", self);
    o->setProperty("list", juce::Array<juce::var>{self});

    const auto shared = makeObject({{"n", 9}});
    o->setProperty("a", shared);
    o->setProperty("b", shared);

    const auto tree = valueTreeFromVar(self, "CustomJSON");
    EXPECT_EQ(static_cast<int>(tree.getProperty("level")), 1);
    EXPECT_FALSE(tree.getChildWithName("self").isValid()) << "the cycle is left out";
    EXPECT_EQ(tree.getChildWithName("list").getNumChildren(), 0);
    EXPECT_EQ(static_cast<int>(tree.getChildWithName("a").getProperty("n")), 9) << "a shared object is no cycle";
    EXPECT_EQ(static_cast<int>(tree.getChildWithName("b").getProperty("n")), 9);

    // break the cycle, or the object keeps itself alive
    o->removeProperty("self");
    o->removeProperty("list");
}

} // namespace
} // namespace runa

namespace runa
{
namespace
{

juce::String json(const juce::var& v)
{
    return juce::JSON::toString(v, true);
}

TEST(VarTreeConversion, NumberFromTextReadsOnlyPlainNumbers)
{
    struct Case
    {
        juce::var input;
        const char* expectedJson;
        bool isInt, isInt64, isDouble;
    };

    const Case cases[] = {
        {"12", "12", true, false, false},
        {"2147483647", "2147483647", true, false, false},
        {"2147483648", "2147483648", false, true, false},
        {"-3000000000", "-3000000000", false, true, false},
        {"1.", "1.0", false, false, true},
        {"1.5", "1.5", false, false, true},
        {"-", "0", true, false, false},
        {"1,5", "\"1,5\"", false, false, false},
        {"1e5", "\"1e5\"", false, false, false},
        {" 12", "\" 12\"", false, false, false},
        {"1.2.3", "\"1.2.3\"", false, false, false},
        {".", "\".\"", false, false, false},
        {"", "\"\"", false, false, false},
        {"99999999999999999999999", "9223372036854775807", false, true, false},
        {juce::var(7.25), "7.25", false, false, true},
    };

    for (const auto& c : cases)
    {
        const auto v = numberFromText(c.input);
        EXPECT_EQ(json(v), c.expectedJson) << c.input.toString();
        EXPECT_EQ(v.isInt(), c.isInt) << c.input.toString();
        EXPECT_EQ(v.isInt64(), c.isInt64) << c.input.toString();
        EXPECT_EQ(v.isDouble(), c.isDouble) << c.input.toString();
    }
}

TEST(VarTreeConversion, TreesReadAsArraysOrObjectsByTheirShape)
{
    struct Case
    {
        const char* xml;
        const char* expectedJson;
    };

    const Case cases[] = {
        {"<L><E a=\"1\"/><E a=\"2\"/></L>", "[{\"a\": 1}, {\"a\": 2}]"},
        {"<L p=\"x\"><E a=\"1\"/><E a=\"2\"/></L>", "{\"p\": \"x\", \"E\": {\"a\": 2}}"},
        {"<L><L value=\"7\"/></L>", "[7]"},
        {"<L><E value=\"1.5\"/><E value=\"text\"/></L>", "[1.5, \"text\"]"},
        {"<L><E value=\"7\"/></L>", "{\"E\": {\"value\": 7}}"},
        {"<L><E value=\"1\"/><F value=\"2\"/></L>", "{\"E\": {\"value\": 1}, \"F\": {\"value\": 2}}"},
        {"<L value=\"3\"/>", "{\"value\": 3}"},
        {"<L/>", "{}"},
    };

    for (const auto& c : cases)
    {
        const auto tree = juce::ValueTree::fromXml(c.xml);
        ASSERT_TRUE(tree.isValid()) << c.xml;
        EXPECT_EQ(json(varFromValueTree(tree)), c.expectedJson) << c.xml;
    }

    EXPECT_EQ(json(varFromValueTree(juce::ValueTree())), "{}");
}

TEST(VarTreeConversion, NestedArraysComeBackWrappedOnceMore)
{
    const juce::var data(juce::Array<juce::var>{1, juce::Array<juce::var>{2, 3}});
    const auto tree = valueTreeFromVar(data, "Data");

    ASSERT_EQ(tree.getType().toString(), "Data");
    ASSERT_EQ(tree.getNumChildren(), 2);
    EXPECT_EQ(static_cast<int>(tree.getChild(0).getProperty("value")), 1);

    const auto second = tree.getChild(1);
    EXPECT_EQ(second.getType().toString(), "Data");
    ASSERT_EQ(second.getNumChildren(), 1);
    EXPECT_EQ(second.getChild(0).getType().toString(), "Data");
    EXPECT_EQ(second.getChild(0).getNumChildren(), 2);

    EXPECT_EQ(json(varFromValueTree(tree)), "[1, [[2, 3]]]");
}

TEST(VarTreeConversion, Base64FormsRoundTripWithNumberLikeTextsAsNumbers)
{
    const auto state = juce::JSON::parse(
        R"({"gain": 0.25, "label": "warm", "count": "42", "on": true, "tone": {"mode": 3, "name": "soft"},
            "steps": [1, {"x": 2}, "three"], "rows": [{"a": 1}, {"a": 2}]})");
    const char* expected =
        R"({"gain": 0.25, "label": "warm", "count": 42, "on": true, "tone": {"mode": 3, "name": "soft"},)"
        R"( "steps": [1, {"x": 2}, "three"], "rows": [{"a": 1}, {"a": 2}]})";

    for (const bool compress : {false, true})
    {
        const auto text = varToBase64(state, "State", compress);
        EXPECT_FALSE(text.containsChar('"'));
        EXPECT_EQ(json(varFromBase64(text, compress)), expected) << "compressed: " << compress;
        EXPECT_TRUE(base64ToValueTree(text, compress).isEquivalentTo(valueTreeFromVar(state, "State")));

        // the other reading of the same text is refused, not misread
        EXPECT_FALSE(base64ToValueTree(text, !compress).isValid());
    }

    EXPECT_NE(varToBase64(state, "State", true).length(), varToBase64(state, "State", false).length());
}

TEST(VarTreeConversion, BadBase64GivesAnInvalidTreeAndAnEmptyObject)
{
    juce::MemoryOutputStream garbage;
    garbage.writeString("no tree in here");

    // a stream of zeros far beyond the cap, packed into a small text
    juce::MemoryOutputStream bomb;
    {
        juce::GZIPCompressorOutputStream zipper(bomb, 9);
        juce::HeapBlock<char> zeros(1 << 20, true);

        for (juce::int64 written = 0; written <= var_tree::maxStreamSize; written += 1 << 20)
            zipper.write(zeros, 1 << 20);
    }

    juce::MemoryOutputStream truncated;
    valueTreeFromVar(juce::JSON::parse(R"({"a": [1, 2, 3]})"), "T").writeToStream(truncated);

    const juce::String cases[] = {
        "",
        "not base64",
        "12.abc",
        "999999999.AAAA",
        juce::MemoryBlock(garbage.getData(), garbage.getDataSize()).toBase64Encoding(),
        juce::MemoryBlock(truncated.getData(), truncated.getDataSize() - 3).toBase64Encoding(),
        juce::MemoryBlock(bomb.getData(), bomb.getDataSize()).toBase64Encoding(),
    };

    for (const auto& text : cases)
    {
        for (const bool compressed : {false, true})
        {
            EXPECT_FALSE(base64ToValueTree(text, compressed).isValid()) << text.substring(0, 40);
            EXPECT_EQ(json(varFromBase64(text, compressed)), "{}");
        }
    }
}

TEST(VarTreeConversion, FlatTreesCopyPropertiesAsTheyAre)
{
    const auto array = juce::JSON::parse(R"([{"a": "1", "b": "x"}, 5, {"c": 2}])");
    const auto tree = varArrayToFlatTree(array, "Root", "Row");

    ASSERT_EQ(tree.getNumChildren(), 3);
    EXPECT_EQ(tree.getChild(1).getNumProperties(), 0) << "a plain element gives an empty child";
    EXPECT_EQ(tree.getChild(2).getType().toString(), "Row");
    EXPECT_EQ(json(flatTreeToVarArray(tree)), R"([{"a": "1", "b": "x"}, {}, {"c": 2}])");

    EXPECT_EQ(varArrayToFlatTree(juce::var(3), "Root", "Row").getNumChildren(), 0);

    juce::ValueTree target("T");
    copyObjectPropertiesToTree(target, juce::JSON::parse(R"({"n": 1, "list": [1, 2]})"), true);
    EXPECT_EQ(target.getNumProperties(), 1);
    copyObjectPropertiesToTree(target, juce::var("no object"), false);
    EXPECT_EQ(target.getNumProperties(), 1);
}

TEST(VarTreeConversion, ContentPropertiesNestByChildComponents)
{
    const auto tree = juce::ValueTree::fromXml(
        R"(<ContentProperties id="a" x="10"><Component id="b"/><Component id="c"><Component id="d"/></Component></ContentProperties>)");
    const auto object = contentPropertiesToVar(tree);

    EXPECT_EQ(
        json(object),
        R"({"id": "a", "x": "10", "childComponents": [{"id": "b"}, {"id": "c", "childComponents": [{"id": "d"}]}]})");

    const auto back = varToContentProperties(object);
    EXPECT_EQ(back.getType().toString(), "Component");
    EXPECT_FALSE(back.hasProperty("childComponents"));
    ASSERT_EQ(back.getNumChildren(), 2);
    EXPECT_EQ(back.getChild(1).getChild(0).getProperty("id").toString(), "d");

    EXPECT_EQ(varToContentProperties(juce::JSON::parse("[{\"id\": 1}, {\"id\": 2}]")).getType().toString(),
              "ContentProperties");
    EXPECT_FALSE(varToContentProperties(juce::var(4)).isValid());
}

TEST(VarTreeConversion, NetworkTreesBothWays)
{
    const auto node = juce::ValueTree::fromXml(R"(<Node ID="net" FactoryPath="container.chain">
        <Nodes><Node ID="gain"><Parameters><Parameter ID="Gain" Value="-6"/></Parameters></Node></Nodes>
        <Parameters/></Node>)");

    EXPECT_EQ(
        json(networkTreeToVar(node)),
        R"({"ID": "net", "FactoryPath": "container.chain", "Nodes": [{"ID": "gain", "Parameters": [{"ID": "Gain", "Value": -6}]}]})");

    const auto tree =
        varToNetworkTree(juce::JSON::parse(R"({"ID": "n", "Parameters": {"P": 1}, "Nodes": {"a": {"ID": "a"}}})"));
    EXPECT_EQ(tree.getProperty("ID").toString(), "n");
    ASSERT_EQ(tree.getNumChildren(), 2);
    EXPECT_EQ(tree.getChild(0).getType().toString(), "Nodes");
    EXPECT_EQ(tree.getChild(0).getChild(0).getProperty("ID").toString(), "a");
    EXPECT_EQ(static_cast<int>(tree.getChild(1).getProperty("P")), 1);

    const auto empty = varToNetworkTree(juce::var("none"));
    EXPECT_EQ(empty.getType().toString(), "Node");
    EXPECT_EQ(empty.getNumChildren(), 0);
}

TEST(VarTreeConversion, CyclesAndDepthEndTheOtherWritersToo)
{
    auto* o = new juce::DynamicObject();
    juce::var self(o);
    auto* nodes = new juce::DynamicObject();
    nodes->setProperty("again", self);
    o->setProperty("Nodes", juce::var(nodes));
    o->setProperty("childComponents", juce::Array<juce::var>{self});

    EXPECT_EQ(varToNetworkTree(self).getChild(0).getNumChildren(), 0);
    EXPECT_EQ(varToContentProperties(self).getNumChildren(), 0);

    nodes->removeProperty("again");
    o->removeProperty("childComponents");

    // nesting deeper than the reader takes is cut, not written
    juce::var deep(juce::Array<juce::var>{1});

    for (int i = 0; i < 1000; ++i)
        deep = juce::Array<juce::var>{deep};

    const auto text = varToBase64(deep, "Deep", true);
    EXPECT_TRUE(base64ToValueTree(text, true).isValid());
}

} // namespace
} // namespace runa
