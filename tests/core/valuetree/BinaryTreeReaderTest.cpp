/*
 * Checks a reader for the toolkit's binary tree format that returns an invalid tree for input the
 * format does not allow or that passes the reader's limits. Valid input is written by the toolkit,
 * read back and compared, both as trees and as bytes. Broken input is put together by Form from
 * the same stream primitives the toolkit writes with. Other tests hold the limits on nesting,
 * properties, names and memory at their edges, and one compares the cost of shallow and deep
 * documents of the same size.
 */
#include "core/valuetree/BinaryTreeReader.h"

#include "tests/AddressSpaceLimit.h"
#include "tests/CostGrowth.h"
#include "tests/core/valuetree/ClaimingTree.h"
#include "tests/core/valuetree/RandomTree.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <vector>

namespace runa::valuetree
{
namespace
{

// The block has to live through the call only; the callers pass temporaries.
juce::ValueTree readBlock(const juce::MemoryBlock& block)
{
    return BinaryTreeReader::read(block.getData(), block.getSize());
}

TEST(BinaryTreeReader, RoundTripsEveryVarType)
{
    // A fixed seed gives the same trees in each run, so a failure can be repeated.
    juce::Random random(0x7ee5);

    for (int round = 0; round < 20; ++round)
    {
        auto tree = test::makeRandomTree(random);

        juce::ValueTree fixed("Every");
        // The nested array puts void and undefined inside an array too, where they are written as
        // elements instead of properties.
        juce::Array<juce::var> nested{1, juce::var(juce::Array<juce::var>{juce::var(), juce::var::undefined()})};
        // 1 << 40 does not fit 32 bits, and the bytes of the binary value start with a zero, so
        // neither a narrowed integer nor a value cut at a zero would pass.
        fixed.setProperty("int", -7, nullptr)
            .setProperty("int64", juce::int64(1) << 40, nullptr)
            .setProperty("true", true, nullptr)
            .setProperty("false", false, nullptr)
            .setProperty("double", -0.125, nullptr)
            .setProperty("string", juce::String(juce::CharPointer_UTF8("\xce\xb1\xce\xb2 text")), nullptr)
            .setProperty("empty", juce::String(), nullptr)
            .setProperty("array", nested, nullptr)
            .setProperty("binary", juce::MemoryBlock("\0\1\2", 3), nullptr)
            .setProperty("undefined", juce::var::undefined(), nullptr)
            .setProperty("void", juce::var(), nullptr);
        tree.appendChild(fixed, nullptr);

        auto binary = test::toBinary(tree);
        auto read = readBlock(binary);

        ASSERT_TRUE(read.isValid());
        EXPECT_TRUE(read.isEquivalentTo(tree));
        // The toolkit's own reader serves as a second reference for the same bytes.
        EXPECT_TRUE(read.isEquivalentTo(juce::ValueTree::readFromData(binary.getData(), binary.getSize())));
        // var equality is loose about types; the binary form is not.
        EXPECT_EQ(test::toBinary(read), binary);
    }
}

TEST(BinaryTreeReader, NestingUpTo256Levels)
{
    // Builds a chain in which the root is level 1, so the loop adds levels - 1 children.
    auto nestedTree = [](int levels)
    {
        juce::ValueTree root("L");
        // A ValueTree is a handle to a shared node: leaf moves down the chain while root keeps its
        // top.
        auto leaf = root;

        for (int i = 1; i < levels; ++i)
        {
            juce::ValueTree child("L");
            leaf.appendChild(child, nullptr);
            leaf = child;
        }

        return root;
    };

    auto nestedArray = [](int levels)
    {
        juce::var value(1);

        // Each round wraps the value so far in an array of one element; with levels = 2 the result
        // is [[1]].
        for (int i = 0; i < levels; ++i)
            value = juce::Array<juce::var>{value};

        juce::ValueTree tree("A");
        tree.setProperty("a", value, nullptr);
        return tree;
    };

    struct Case
    {
        std::function<juce::ValueTree(int)> make;
        int levels;
        bool valid;
    };

    // A property holds one var level, so 255 arrays around an int make 256 var levels.
    const Case cases[] = {
        {nestedTree, 256, true}, {nestedTree, 257, false}, {nestedArray, 255, true}, {nestedArray, 256, false}};

    for (auto& c : cases)
    {
        auto tree = c.make(c.levels);
        // The toolkit writes the refused depths without complaint, so the invalid result comes
        // from the reader.
        auto read = readBlock(test::toBinary(tree));
        EXPECT_EQ(read.isValid(), c.valid) << c.levels;

        if (c.valid)
        {
            EXPECT_TRUE(read.isEquivalentTo(tree));
        }
    }
}

// Builds corrupt forms with the writer's own primitives.
struct Form
{
    juce::MemoryOutputStream out;

    // Writes the text and its closing zero, which is how types and property names are stored. The
    // methods return the form itself, so a document can be written as one chain.
    Form& str(const char* text)
    {
        out.writeString(text);
        return *this;
    }

    // Writes a byte that holds the number of value bytes, then those bytes: 1 becomes 1, 1 and 0
    // becomes a single 0.
    Form& count(int value)
    {
        out.writeCompressedInt(value);
        return *this;
    }

    // Takes ints so that values such as 0xff can be listed without a narrowing error.
    Form& bytes(std::initializer_list<int> values)
    {
        for (auto b : values)
            out.writeByte(static_cast<char>(b));

        return *this;
    }

    Form& tree(const juce::ValueTree& t)
    {
        t.writeToStream(out);
        return *this;
    }

    juce::MemoryBlock block() const { return out.getMemoryBlock(); }
};

TEST(BinaryTreeReader, ADeepDocumentCostsItsSizeWhateverItsDepth)
{
    // about 12,000 nodes as chains of a depth; the toolkit tells a subtree of
    // every parent it gains, so appending each finished child cost the sum
    // of the nodes' depths. Freeing the trees is not timed (the toolkit's
    // own cost), nor is writing the documents.
    std::vector<juce::ValueTree> read;
    // A map does not move its elements on insertion, so the references handed out by document()
    // stay valid when another depth is added.
    std::map<int, juce::MemoryBlock> documents;

    const auto document = [&](int depth) -> const juce::MemoryBlock&
    {
        auto& bytes = documents[depth];

        // An empty block means that this depth has not been built yet; later calls return the
        // stored bytes.
        if (bytes.isEmpty())
        {
            juce::ValueTree root("Root");

            // Depth 60 gives 200 chains of 59 nodes and depth 240 gives 50 chains of 239, so 11800
            // and 11950 nodes below the root.
            for (int c = 0; c < 12000 / depth; ++c)
            {
                auto parent = root;

                // The root is the first level, hence one node less than the depth. 240 levels stay
                // below the 256 the reader accepts.
                for (int d = 0; d < depth - 1; ++d)
                {
                    juce::ValueTree child("Level");
                    child.setProperty("d", d, nullptr);
                    parent.appendChild(child, nullptr);
                    parent = child;
                }
            }

            // The stream trims the block to the written size when it is destroyed, which happens
            // before the reference is returned.
            juce::MemoryOutputStream out(bytes, false);
            root.writeToStream(out);
        }

        return bytes;
    };

    // Both documents are built here, so the timed function merely finds them in the map.
    document(60);
    document(240);

    // A cost that followed the sum of the depths would grow about four times: 200 * 60 * 60 / 2 =
    // 360,000 against 50 * 240 * 240 / 2 = 1,440,000.
    const auto growth = test::costGrowthAtFourTimes(
        [&](int depth)
        {
            const auto& bytes = document(depth);
            read.push_back(valuetree::BinaryTreeReader::read(bytes.getData(), bytes.getSize()));
            ASSERT_TRUE(read.back().isValid());
        },
        60);

    // the same number of nodes four times as deep: the same cost, give or take
    EXPECT_LT(growth, 2.5);

    // The last tree read is one of depth 240. Writing it again shows that the fast way of building
    // still gives the whole document in its order.
    juce::MemoryOutputStream again;
    read.back().writeToStream(again);
    EXPECT_TRUE(again.getMemoryBlock() == document(240));
}

TEST(BinaryTreeReader, TreesOfTooManyPropertiesAndDocumentsOfTooManyNamesAreRefused)
{
    // names of one width in ascending order, so that each joins the toolkit's pool at its end
    auto name = [](const char* prefix, int i) { return juce::Identifier(prefix + juce::String(1000000 + i)); };

    // The trees use the same property names, so more trees raise the number of properties but not
    // that of distinct names.
    auto withProperties = [&](int numTrees, int numProperties)
    {
        juce::ValueTree root("R");

        for (int t = 0; t < numTrees; ++t)
        {
            juce::ValueTree tree("T");

            for (int i = 0; i < numProperties; ++i)
                tree.setProperty(name("p", i), i, nullptr);

            root.appendChild(tree, nullptr);
        }

        return root;
    };

    auto withTypes = [&](int numNames)
    {
        // The root takes the first name and the children the others, so the document holds exactly
        // numNames distinct names and no properties.
        juce::ValueTree root(name("n", 0));

        for (int i = 1; i < numNames; ++i)
            root.appendChild(juce::ValueTree(name("n", i)), nullptr);

        return root;
    };

    struct Case
    {
        const char* what;
        juce::ValueTree tree;
        bool reads;
    };

    // Both limits are read from the reader, so the cases stay at the edge when a limit changes.
    const auto mostProperties = BinaryTreeReader::maxPropertiesPerTree;
    const auto mostNames = BinaryTreeReader::maxDistinctNames;
    // The property limit holds for one tree at a time: forty full trees under one root are still
    // read.
    const Case cases[] = {{"a tree of the most properties", withProperties(1, mostProperties), true},
                          {"a tree of one more", withProperties(1, mostProperties + 1), false},
                          {"trees whose properties share their names", withProperties(40, mostProperties), true},
                          {"the most distinct names", withTypes(mostNames), true},
                          {"one more distinct name", withTypes(mostNames + 1), false}};

    for (const auto& [what, tree, reads] : cases)
    {
        SCOPED_TRACE(what);
        const auto read = readBlock(test::toBinary(tree));
        EXPECT_EQ(read.isValid(), reads);

        if (reads)
        {
            // Validity alone would not show a tree that lost properties or children at the limit.
            EXPECT_TRUE(read.isEquivalentTo(tree));
        }
    }
}

TEST(BinaryTreeReader, CorruptFormsGiveInvalidTrees)
{
    juce::ValueTree child("C");
    child.setProperty("x", 1, nullptr);
    // A complete small tree with one property, used whole as a child and, with its last byte
    // missing, as a cut one.
    auto childBytes = test::toBinary(child);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    // A tree is its type, a property count, the properties, a child count and the children. A
    // property is its name, a size, a marker byte and the payload, where the size includes the
    // marker. A whole int therefore has size 5, and the int of three bytes claims 4. The var
    // beyond data claims 40 with 5 bytes left. The array payload not filled has size 5, but its
    // marker, count and one void element use only 4 of them.
    const Case cases[] = {
        {"empty", {}},
        {"invalid tree", Form().str("").count(0).count(0).block()},
        {"unterminated type", Form().bytes({'A', 'B'}).block()},
        {"missing counts", Form().str("A").block()},
        {"missing child count", Form().str("A").count(0).block()},
        {"missing property", Form().str("A").count(1).block()},
        {"empty property name", Form().str("A").count(1).str("").count(0).count(0).block()},
        {"invalid UTF-8 in a type", Form().bytes({0xff, 'A', 0}).count(0).count(0).block()},
        {"overlong UTF-8 in a name", Form().str("A").count(1).bytes({0xc1, 0x80, 0}).count(0).count(0).block()},
        {"UTF-8 beyond U+10FFFF", Form().bytes({0xf4, 0x90, 0x80, 0x80, 0}).count(0).count(0).block()},
        {"cut UTF-8 in a string",
         Form().str("A").count(1).str("p").count(3).bytes({5, 0xc3, 0}).count(0).block()},
        {"unterminated name", Form().str("A").count(1).bytes({'n', 'a'}).block()},
        {"huge property count", Form().str("A").count(0x7fffffff).block()},
        {"negative count", Form().str("A").count(-1).count(0).block()},
        {"count of five bytes", Form().str("A").bytes({5, 1, 0, 0, 0, 0}).count(0).block()},
        {"huge child count", Form().str("A").count(0).count(0x7fffffff).tree(child).block()},
        {"more children than present", Form().str("A").count(0).count(2).tree(child).block()},
        {"invalid second child", Form().str("A").count(0).count(2).tree(child).str("").count(0).count(0).block()},
        {"var beyond data", Form().str("A").count(1).str("p").count(40).bytes({1, 0, 0, 0, 0}).block()},
        {"int of three bytes", Form().str("A").count(1).str("p").count(4).bytes({1, 0, 0, 0}).count(0).block()},
        {"double of four bytes", Form().str("A").count(1).str("p").count(5).bytes({4, 0, 0, 0, 0}).count(0).block()},
        {"bool with payload", Form().str("A").count(1).str("p").count(2).bytes({2, 0}).count(0).block()},
        {"unterminated string", Form().str("A").count(1).str("p").count(3).bytes({5, 'a', 'b'}).count(0).block()},
        {"zero inside string", Form().str("A").count(1).str("p").count(4).bytes({5, 'a', 0, 0}).count(0).block()},
        {"string without bytes", Form().str("A").count(1).str("p").count(1).bytes({5}).count(0).block()},
        {"unknown marker", Form().str("A").count(1).str("p").count(1).bytes({10}).count(0).block()},
        {"array count beyond payload", Form().str("A").count(1).str("p").count(3).bytes({7, 1, 100}).count(0).block()},
        {"array payload not filled", Form().str("A").count(1).str("p").count(5).bytes({7, 1, 1, 0, 0}).count(0).block()},
        {"array of fewer elements than counted",
         Form().str("A").count(1).str("p").count(9).bytes({7, 1, 2, 5, 1, 0, 0, 0, 0}).count(0).block()},
        {"array element beyond payload",
         Form().str("A").count(1).str("p").count(5).bytes({7, 1, 1, 1, 5, 1, 0, 0, 0, 0}).count(0).block()},
        {"trailing bytes", Form().tree(child).bytes({0}).block()},
        {"truncated child", [&] {
             Form f;
             // One child is promised; the byte dropped in the next step is that child's own child
             // count.
             f.str("A").count(0).count(1);
             f.out.write(childBytes.getData(), childBytes.getSize() - 1);
             return f.block();
         }()},
    };

    for (auto& c : cases)
        EXPECT_FALSE(readBlock(c.bytes).isValid()) << c.what;

    // A null pointer gives an invalid tree even when a size comes with it.
    EXPECT_FALSE(BinaryTreeReader::read(nullptr, 10).isValid());
    // The counterpart to the cases above: the same kind of form with a whole child and a true
    // count is read, so Form itself writes valid documents.
    EXPECT_TRUE(readBlock(Form().str("A").count(0).count(1).tree(child).block()).isValid());
}

// Trees that claim or hold more than the memory left end in an invalid tree,
// in a child whose address space leaves 256 MB.
TEST(BinaryTreeReader, TreesThatClaimOrHoldMoreThanTheMemoryLeftAreRefused)
{
    if (test::sanitizersReserveAddressSpace)
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };

    constexpr int manyElements = 16 << 20; // 256 MB of vars, and the toolkit's growth by half
    // An element of the large arrays is a single zero byte, which reads as a void var. The
    // document thus needs 16 MB while the vars it describes need 256 MB, and the claimed count is
    // honest, so a check of the count against the bytes left does not stop it.
    const Case cases[] = {
        {"a 512 KB tree of nested arrays that claim the bytes left", test::nestedArraysClaimingTheBytesLeft(512 << 10)},
        {"a whole array of more elements than the memory left holds",
         test::treeWithValue(test::arrayValue(manyElements, juce::MemoryBlock(manyElements, true)))},
        {"such an array in a deep document",
         [&]
         {
             Form f;

             // Adds 19 levels without properties and with one child each; the tree with the array
             // becomes level 20.
             for (int level = 1; level < 20; ++level)
                 f.str("L").count(0).count(1);

             f.out << test::treeWithValue(test::arrayValue(manyElements, juce::MemoryBlock(manyElements, true)));
             return f.block();
         }()},
    };

    // In this style the forked child goes on from the current state, so it uses the documents
    // already built above.
    GTEST_FLAG_SET(death_test_style, "fast");

    for (const auto& c : cases)
    {
        // Runs in the child process, so the limit ends with it and does not touch the tests that
        // follow.
        const auto readUnderTheLimit = [&]
        {
            // The limit is set relative to what is already in use, as the documents themselves
            // take up part of the address space.
            test::limitAddressSpace(test::addressSpaceInUse() + test::spareAddressSpace);
            // _Exit leaves without destructors or exit handlers, which might need memory under the
            // limit. Code 0 stands for a refused document.
            std::_Exit(readBlock(c.bytes).isValid() ? 1 : 0);
        };

        // A crash or an abort for lack of memory does not exit with 0, so it fails the test as
        // surely as a tree that was read.
        EXPECT_EXIT(readUnderTheLimit(), ::testing::ExitedWithCode(0), "") << c.what;
    }

    // without the limit the malformed tree is refused as well, and a whole
    // array that fits is read
    EXPECT_FALSE(readBlock(cases[0].bytes).isValid());
    EXPECT_EQ(
        readBlock(test::treeWithValue(test::arrayValue(1000, juce::MemoryBlock(1000, true)))).getProperty("p").size(),
        1000);
}

} // namespace
} // namespace runa::valuetree
