/*
 * Verifies the binary payload that carries an installer's document and assets, both byte by byte
 * and by reading it back. Writing starts from a State and produces integer markers, 64-bit lengths
 * and data blocks in a fixed order. The document alone can be read back as a var, while
 * MonolithData::createDialog rebuilds a dialog and fills a second State with the assets. Values
 * and assets meant for other systems are not shipped. Read failures are thrown as juce::String, so
 * the tests compare messages, whereas a wrong first marker for the document merely gives an
 * undefined value.
 */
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

// Contains GlobalState and Assets on purpose, because the writer has to drop both from the stored
// document.
const char* const document = R"({"Properties": {"Header": "Setup"}, "LayoutData": {"DialogWidth": 400},
  "StyleData": {"FontSize": 14}, "Children": [{"Type": "List", "Children": [{"Type": "Button", "ID": "b"}]}],
  "GlobalState": {"b": true}, "Assets": []})";

// A failed write is reported here, yet the bytes are still returned and the calling test goes on.
juce::MemoryBlock write(State& s, bool compressAssets = true)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE(writeInstallerData(s, out, compressAssets).wasOk());
    return out.getMemoryBlock();
}

juce::var read(const juce::MemoryBlock& mb)
{
    // The stream refers to the block without copying it, which is fine because it ends before the
    // caller's block does.
    juce::MemoryInputStream in(mb, false);
    return readDialogDataFile(in);
}

TEST(MonolithDataTest, TheWrittenDocumentReadsBackWithoutStateAndAssets)
{
    State::Ptr s = new State(juce::var());
    s->setDocument(parse(document));

    const auto mb = write(*s);
    juce::MemoryInputStream in(mb, false);
    // The header is a marker, the version 1, 0, 0 and an end marker. With the document's marker
    // 9124 that makes six integers, or 24 bytes, so the document's length starts at offset 24 and
    // its data at 32.
    EXPECT_EQ(in.readInt(), 9133);
    EXPECT_EQ(in.readInt(), 1);
    EXPECT_EQ(in.readInt(), 0);
    EXPECT_EQ(in.readInt(), 0);
    EXPECT_EQ(in.readInt(), 9134);
    EXPECT_EQ(in.readInt(), 9124);

    const auto back = read(mb);
    auto expected = parse(document);
    expected.getDynamicObject()->removeProperty("GlobalState");
    expected.getDynamicObject()->removeProperty("Assets");
    EXPECT_EQ(juce::JSON::toString(back), juce::JSON::toString(expected));

    // the version header, the document, end JSON, begin assets, end assets, and nothing after
    const auto* bytes = static_cast<const char*>(mb.getData());
    // The length is read straight from the bytes, in the little-endian order that writeInt64 uses.
    const auto jsonSize = static_cast<size_t>(juce::ByteOrder::littleEndianInt64(bytes + 24));
    // Everything but the document has a fixed size: 32 bytes in front and 12 behind. A stored
    // document of 200 bytes would make 244 in total.
    EXPECT_EQ(mb.getSize(), 4 + 12 + 4 + 4 + 8 + jsonSize + 4 + 4 + 4);
}

TEST(MonolithDataTest, AShownDialogSuppliesTheDocumentWithItsValues)
{
    State::Ptr s = new State(juce::var());
    // No setDocument is called here, so the document can only come from the dialog attached to the
    // state.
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
        // The four assets hold the same three bytes, so only their system number can decide which
        // are written.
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
        // Skips the version header and the document's marker, then the document itself by its
        // length.
        in.skipNextBytes(24);
        in.skipNextBytes(in.readInt64());
        EXPECT_EQ(in.readInt(), 9125);
        EXPECT_EQ(in.readInt(), 9126);

        int records = 0;

        // The condition itself consumes a marker. The loop therefore stops after reading the end
        // marker of the asset list, and nothing may follow it.
        while (in.readInt() == 9127)
        {
            ++records;
            // A record holds a block with its length, marker 9128, the data with marker 9130 and
            // its own length, and finally 9131.
            in.skipNextBytes(in.readInt64());
            EXPECT_EQ(in.readInt(), 9128);

            int marker = in.readInt();

            // Uncompressed data is announced by an extra marker 9129 in front of 9130; a
            // compressed record goes straight to 9130.
            if (!compress)
            {
                EXPECT_EQ(marker, 9129);
                marker = in.readInt();
            }

            EXPECT_EQ(marker, 9130);
            const auto size = in.readInt64();

            // Only raw data has a size known beforehand, the three bytes of "abc"; the compressed
            // size is up to the compressor.
            if (!compress)
            {
                EXPECT_EQ(size, 3);
            }

            in.skipNextBytes(size);
            EXPECT_EQ(in.readInt(), 9131);
        }

        // Of the systems 0, 1, 2 and 3 just 0 and 3 remain.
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
    const auto jsonSize = juce::ByteOrder::littleEndianInt64(bytes + 24);

    // The announced size and the number of bytes written are separate, so a frame can promise more
    // than it holds.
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
    // The data of the good payload starts at byte 32. "short" leaves out its last three bytes, and
    // "huge length" promises 2 to the power of 60 bytes but holds 8. "no frame" has a correct
    // length, 19 with the closing zero, so it fails later, when it is unpacked.
    const Case cases[] = {
        {"wrong marker", withHeader(9125, jsonSize, bytes + 32, static_cast<size_t>(jsonSize)), nullptr},
        {"empty", juce::MemoryBlock(), nullptr},
        {"short", withHeader(9124, jsonSize, bytes + 32, static_cast<size_t>(jsonSize) - 3), "Failed to read "},
        {"huge length", withHeader(9124, juce::int64(1) << 60, bytes + 32, 8), "Failed to read "},
        {"negative length", withHeader(9124, -5, bytes + 32, 8), "Failed to read "},
        {"no frame", withHeader(9124, sizeof(notAFrame), notAFrame, sizeof(notAFrame)), "not a valid"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);

        try
        {
            // Both outcomes are checked: returning is wrong if an error is expected, and throwing
            // is wrong if none is. Only juce::String is caught, so a failed allocation for a huge
            // length would also fail the test.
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
    // The six bytes are an object that breaks off after its first key. They are compressed
    // properly, so the error has to come from the JSON parser and not from unpacking.
    juce::MemoryBlock text("{\"a\": ", 6);
    juce::MemoryBlock compressed;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> c(0, 19);
    ASSERT_TRUE(c.compress(text, compressed).wasOk());

    juce::MemoryOutputStream frame;
    frame.writeInt(9124);
    frame.writeInt64(static_cast<juce::int64>(compressed.getSize()));
    // Appending a MemoryBlock writes its bytes alone, which is why the length is written
    // separately before it.
    frame << compressed;

    EXPECT_THROW(read(frame.getMemoryBlock()), juce::String);
}

} // namespace
} // namespace runa::multipage

namespace runa::multipage
{
namespace
{

// Provides a state with a document and three assets, plus helpers that read a payload back, catch
// its error text or change its version.
class PayloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = new State(juce::var());
        state->setDocument(parse(document));

        // The asset for another system comes last, so the two that are shipped keep their
        // positions and can be compared by index. The control characters in "binary" show that
        // data need not be plain text; strlen counts them, as neither is zero.
        for (const auto& [id, os, type, text] : {std::tuple<const char*, int, int, const char*>{"eula", 0, 3, "terms"},
                                                 {"linux", 3, 1, "binary\x01\x02"},
                                                 {"mac", 2, 1, "left out"}})
        {
            Asset::Ptr a = new Asset();
            a->id = id;
            a->os = os;
            a->type = type;
            a->data = juce::MemoryBlock(text, strlen(text));
            state->assets.add(a);
        }
    }

    std::unique_ptr<Dialog> readBack(const juce::MemoryBlock& mb, State& into, bool tolerate = false)
    {
        juce::MemoryInputStream in(mb, false);
        // The stream is only needed during this call, but the state passed in should outlive the
        // returned dialog.
        return MonolithData(&in).createDialog(into, tolerate);
    }

    static juce::String errorOf(const std::function<void()>& f)
    {
        try
        {
            f();
        }
        catch (const juce::String& e)
        {
            return e;
        }

        // An empty text means that nothing was thrown.
        return {};
    }

    static juce::MemoryBlock withVersion(const juce::MemoryBlock& mb, int major, int minor, int patch)
    {
        juce::MemoryOutputStream out;
        out.writeInt(9133);
        out.writeInt(major);
        out.writeInt(minor);
        out.writeInt(patch);
        // The marker and three version numbers take 16 bytes; the rest is copied unchanged,
        // beginning with the header's end marker.
        out.write(static_cast<const char*>(mb.getData()) + 16, mb.getSize() - 16);
        return out.getMemoryBlock();
    }

    State::Ptr state;
};

TEST_F(PayloadTest, ARoundTripKeepsTheDocumentAndTheAssetsOfThisSystem)
{
    for (const bool compress : {true, false})
    {
        const auto mb = write(*state, compress);
        // A new state for each pass, so its assets can only come from the payload. It is declared
        // before the dialog and thus released after it.
        State::Ptr target = new State(juce::var());
        const auto dialog = readBack(mb, *target);

        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getNumPages(), 1);
        ASSERT_EQ(target->assets.size(), 2);

        for (int i = 0; i < 2; ++i)
        {
            const auto a = target->assets[i];
            const auto original = state->assets[i];
            EXPECT_EQ(a->id, original->id);
            EXPECT_EQ(a->type, original->type);
            EXPECT_EQ(a->os, original->os);
            EXPECT_EQ(a->data, original->data) << a->id;
        }
    }
}

TEST_F(PayloadTest, HeaderlessPayloadsOfEarlierVersionsReadWithTolerance)
{
    // an earlier writer put no version header before the document
    const auto current = write(*state);
    // Cutting 20 bytes removes the whole header, end marker included, so the payload begins with
    // the document's marker.
    const juce::MemoryBlock headerless(static_cast<const char*>(current.getData()) + 20, current.getSize() - 20);

    State::Ptr target = new State(juce::var());
    EXPECT_EQ(errorOf([&] { readBack(headerless, *target); }), "Expected marker Version Number");
    EXPECT_NE(readBack(headerless, *target, true), nullptr);
    EXPECT_EQ(target->assets.size(), 2);

    juce::MemoryInputStream in(headerless, false);
    EXPECT_EQ(readDialogDataFile(in)["Properties"]["Header"].toString(), "Setup");

    juce::MemoryInputStream withHeader(current, false);
    // getJSON expects the document at the start of the stream, so a payload that still has its
    // header gives an undefined value.
    EXPECT_TRUE(MonolithData(&withHeader).getJSON().isVoid());
}

TEST_F(PayloadTest, DamagedPayloadsThrowTheirReason)
{
    const auto good = write(*state);
    auto extra = good;
    // The size is given explicitly because the text consists of zeros. Four bytes are enough to
    // break the rule that nothing follows the end marker.
    extra.append("\0\0\0\0", 4);
    State::Ptr target = new State(juce::var());

    // The cuts hit different places. 30 bytes leave 6 of the 8 length bytes, and 40 leave 8 bytes
    // of the document. Dropping 4 removes the last end marker, and dropping 12 also takes the last
    // record's end marker and 4 bytes of its data.
    const std::pair<juce::MemoryBlock, juce::String> cases[] = {
        {withVersion(good, 1, 0, 1), "Version mismatch. Payload Build Version: 1.0.1, Installer version: 1.0.0"},
        {extra, "Not EOF"},
        {juce::MemoryBlock(good.getData(), 30), "Failed to read 8 bytes"},
        {juce::MemoryBlock(good.getData(), 40), "Failed to read "},
        {juce::MemoryBlock(good.getData(), good.getSize() - 4), "Expected marker "},
        {juce::MemoryBlock(good.getData(), good.getSize() - 12), "Failed to read "},
    };

    for (const auto& [payload, error] : cases)
    {
        // a lambda captures no structured binding before C++20
        const auto& data = payload;
        // Only the start of the message is compared, since some go on with details such as byte
        // counts. The second read runs only if the check fails, to show the actual text.
        EXPECT_TRUE(errorOf([&] { readBack(data, *target); }).startsWith(error))
            << error << " / " << errorOf([&] { readBack(data, *target); });
    }

    // another version reads when header errors are tolerated
    EXPECT_NE(readBack(withVersion(good, 1, 0, 1), *target, true), nullptr);

    for (int marker : {9124, 9125, 9126, 9127, 9128, 9130, 9131, 9132, 9133})
        EXPECT_TRUE(MonolithData::getMarkerName(marker).isNotEmpty()) << marker;

    EXPECT_EQ(MonolithData::getMarkerName(9129), "");
    EXPECT_EQ(MonolithData::getMarkerName(9134), "");
}

TEST_F(PayloadTest, AnExportNeedsADocument)
{
    State::Ptr empty = new State(juce::var());
    juce::MemoryOutputStream out;
    // With neither a document nor a dialog the export must fail before it writes anything, so no
    // partial header is left in the stream.
    EXPECT_TRUE(MonolithData::exportMonolith(*empty, out, true).failed());
    EXPECT_EQ(out.getDataSize(), 0u);
}

} // namespace
} // namespace runa::multipage
