#include "dialogs/MonolithData.h"
#include "core/compression/ZCompressor.h"
#include "dialogs/Dialog.h"

#include <gtest/gtest.h>

namespace runa::multipage
{
namespace
{

juce::var parse(const char* json)
{
    return juce::JSON::parse(juce::String(json));
}

const char* const document = R"({"Properties": {"Header": "Setup"}, "LayoutData": {"DialogWidth": 400},
  "StyleData": {"FontSize": 14}, "Children": [{"Type": "List", "Children": [{"Type": "Button", "ID": "b"}]}],
  "GlobalState": {"b": true}, "Assets": []})";

juce::MemoryBlock write(State& s, bool compressAssets = true)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE(writeInstallerData(s, out, compressAssets).wasOk());
    return out.getMemoryBlock();
}

juce::var read(const juce::MemoryBlock& mb)
{
    juce::MemoryInputStream in(mb, false);
    return readDialogDataFile(in);
}

TEST(MonolithDataTest, TheWrittenDocumentReadsBackWithoutStateAndAssets)
{
    State::Ptr s = new State(juce::var());
    s->setDocument(parse(document));

    const auto mb = write(*s);
    juce::MemoryInputStream in(mb, false);
    EXPECT_EQ(in.readInt(), 9124);

    const auto back = read(mb);
    auto expected = parse(document);
    expected.getDynamicObject()->removeProperty("GlobalState");
    expected.getDynamicObject()->removeProperty("Assets");
    EXPECT_EQ(juce::JSON::toString(back), juce::JSON::toString(expected));

    // end JSON, begin assets, end assets, and nothing after
    const auto* bytes = static_cast<const char*>(mb.getData());
    const auto jsonSize = static_cast<size_t>(juce::ByteOrder::littleEndianInt64(bytes + 4));
    EXPECT_EQ(mb.getSize(), 4 + 8 + jsonSize + 4 + 4 + 4);
}

TEST(MonolithDataTest, AShownDialogSuppliesTheDocumentWithItsValues)
{
    State::Ptr s = new State(juce::var());
    Dialog d(parse(document), *s, true);
    s->globalState.getDynamicObject()->setProperty("b", false);

    const auto back = read(write(*s));
    EXPECT_EQ(back["Properties"]["Header"].toString(), "Setup");
    EXPECT_FALSE(back.hasProperty("GlobalState"));
    EXPECT_EQ(back["Children"][0]["Children"][0]["ID"].toString(), "b");
}

TEST(MonolithDataTest, AssetsOfOtherSystemsAreLeftOutAndRawAssetsAreFlagged)
{
    State::Ptr s = new State(juce::var());
    s->setDocument(parse(document));

    // on Linux assets for all systems (0) and Linux (3) are shipped
    for (int os : {0, 1, 2, 3})
    {
        Asset::Ptr a = new Asset();
        a->id = "a" + juce::String(os);
        a->os = os;
        a->data = juce::MemoryBlock("abc", 3);
        s->assets.add(a);
    }

    for (bool compress : {true, false})
    {
        SCOPED_TRACE(compress);
        const auto mb = write(*s, compress);
        juce::MemoryInputStream in(mb, false);
        in.skipNextBytes(4);
        in.skipNextBytes(in.readInt64());
        EXPECT_EQ(in.readInt(), 9125);
        EXPECT_EQ(in.readInt(), 9126);

        int records = 0;

        while (in.readInt() == 9127)
        {
            ++records;
            in.skipNextBytes(in.readInt64());
            EXPECT_EQ(in.readInt(), 9128);

            int marker = in.readInt();

            if (!compress)
            {
                EXPECT_EQ(marker, 9129);
                marker = in.readInt();
            }

            EXPECT_EQ(marker, 9130);
            const auto size = in.readInt64();

            if (!compress)
            {
                EXPECT_EQ(size, 3);
            }

            in.skipNextBytes(size);
            EXPECT_EQ(in.readInt(), 9131);
        }

        EXPECT_EQ(records, 2);
        EXPECT_TRUE(in.isExhausted());
    }
}

TEST(MonolithDataTest, BadDataGivesUndefinedOrAnError)
{
    State::Ptr s = new State(juce::var());
    s->setDocument(parse(document));
    const auto good = write(*s);
    const auto* bytes = static_cast<const char*>(good.getData());
    const auto jsonSize = juce::ByteOrder::littleEndianInt64(bytes + 4);

    auto withHeader = [](int marker, juce::int64 size, const void* data, size_t n)
    {
        juce::MemoryOutputStream out;
        out.writeInt(marker);
        out.writeInt64(size);
        out.write(data, n);
        return out.getMemoryBlock();
    };

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        const char* error; // nullptr: undefined without error
    };

    const char notAFrame[] = "not a frame at all";
    const Case cases[] = {
        {"wrong marker", withHeader(9133, jsonSize, bytes + 12, static_cast<size_t>(jsonSize)), nullptr},
        {"empty", juce::MemoryBlock(), nullptr},
        {"short", withHeader(9124, jsonSize, bytes + 12, static_cast<size_t>(jsonSize) - 3), "Failed to read "},
        {"huge length", withHeader(9124, juce::int64(1) << 60, bytes + 12, 8), "Failed to read "},
        {"negative length", withHeader(9124, -5, bytes + 12, 8), "Failed to read "},
        {"no frame", withHeader(9124, sizeof(notAFrame), notAFrame, sizeof(notAFrame)), "not a valid"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);

        try
        {
            const auto v = read(c.data);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_TRUE(v.isVoid());
        }
        catch (const juce::String& e)
        {
            ASSERT_NE(c.error, nullptr) << e;
            EXPECT_TRUE(e.contains(c.error)) << e;
        }
    }
}

TEST(MonolithDataTest, TextThatIsNotJSONThrowsTheParserMessage)
{
    juce::MemoryBlock text("{\"a\": ", 6);
    juce::MemoryBlock compressed;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> c(0, 19);
    ASSERT_TRUE(c.compress(text, compressed).wasOk());

    juce::MemoryOutputStream frame;
    frame.writeInt(9124);
    frame.writeInt64(static_cast<juce::int64>(compressed.getSize()));
    frame << compressed;

    EXPECT_THROW(read(frame.getMemoryBlock()), juce::String);
}

} // namespace
} // namespace runa::multipage
