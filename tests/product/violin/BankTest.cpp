/*
 * Checks how a Bank parses model bank bytes, refuses malformed ones and maps a note and layer to a
 * recording. The parsing and mapping tests set fields on a ModelBankWriter and hand the result of
 * toBytes() to readFromMemory(), while the file tests go through writeFile() and read() in a
 * temporary folder. The sizes follow what toBytes() writes: a 16 byte header, then for each
 * recording 24 bytes of fields and its samples, 4 bytes a frame when the samples match the length.
 * A refused bank is expected to hold no entries, so getEntry() gives null.
 */
#include "product/violin/Bank.h"

#include "tests/product/violin/ModelBankWriter.h"
#include "tests/product/violin/ViolinTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

namespace quarnorvel
{
namespace
{

using Rec = ModelBankWriter::Recording;

/** A writer with one valid recording of 100 frames, loop 10..90. */
ModelBankWriter oneRecording()
{
    ModelBankWriter w;
    w.recordings.push_back(ModelBankWriter::constant(60, 1, 100, 10, 90, 1000));
    return w;
}

bool parses(const std::vector<std::uint8_t>& bytes)
{
    // A new Bank for each call keeps one case from leaning on what an earlier case left behind.
    Bank b;
    return b.readFromMemory(bytes.data(), bytes.size());
}

TEST(Bank, ReadsHeaderAndEntries)
{
    ModelBankWriter w;
    w.sampleRate = 44100;
    // -3.5 and 12.25 are exact as 32 bit floats, so they can be compared with the bank's values
    // without a tolerance.
    w.gainDb = -3.5f;
    auto r = ModelBankWriter::constant(64, 2, 200, 20, 180, -1234);
    r.tune = 12.25f;
    r.samples[1] = 77; // first right sample
    // A loop may end on the length itself, here 0..100 of 100 frames. Notes 50 and 64 also differ
    // from the defaults of 55 and 100, so the range checked below must come from the recordings.
    w.recordings.push_back(ModelBankWriter::constant(50, 0, 100, 0, 100));
    w.recordings.push_back(r);
    auto bytes = w.toBytes();
    bytes.insert(bytes.end(), {1, 2, 3}); // trailing bytes are ignored

    Bank b;
    ASSERT_TRUE(b.readFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(b.sampleRate, 44100.0);
    EXPECT_DOUBLE_EQ(b.gain, -3.5);
    EXPECT_EQ(b.lowestNote, 50);
    EXPECT_EQ(b.highestNote, 64);
    // This has to be an assertion: entries[1] below would be out of bounds in a shorter list.
    ASSERT_EQ(b.entries.size(), 2u);

    const auto& e = b.entries[1];
    EXPECT_EQ(e.note, 64);
    EXPECT_EQ(e.layer, 2);
    EXPECT_DOUBLE_EQ(e.tune, 12.25);
    EXPECT_EQ(e.length, 200);
    EXPECT_EQ(e.loopStart, 20);
    EXPECT_EQ(e.loopEnd, 180);
    // 200 stereo frames make 400 interleaved values, left at even and right at odd indices.
    ASSERT_EQ(e.samples.size(), 400u);
    EXPECT_EQ(e.samples[0], -1234);
    EXPECT_EQ(e.samples[1], 77);
}

TEST(Bank, DefaultsBeforeReading)
{
    Bank b;
    EXPECT_EQ(b.sampleRate, 44100.0);
    EXPECT_EQ(b.gain, 0.0);
    EXPECT_EQ(b.lowestNote, 55);
    EXPECT_EQ(b.highestNote, 100);
    EXPECT_EQ(b.getEntry(60, 0), nullptr);
    // Two banks that were never read still differ in serial, so a serial identifies the object and
    // not its contents.
    EXPECT_NE(Bank().serial, b.serial);
}

TEST(Bank, RefusesEveryInvalidVariant)
{
    struct Case
    {
        const char* name;
        std::function<void(ModelBankWriter&)> change;
        bool valid;
    };

    // Limits are mostly tried from both sides. A loop must span more than 64 frames: 10..75 spans
    // 65 and passes, 10..74 spans 64 and fails. The 17 frame case also spans 65, which leaves the
    // loop end past the length as its error. For the wrapping loop, end minus start in 32 bits
    // comes out as 0x40000000, which looks like a long loop although the end lies before the
    // start.
    const Case cases[] = {
        {"valid base", [](ModelBankWriter&) {}, true},
        {"wrong magic", [](ModelBankWriter& w) { w.magic[3] = '2'; }, false},
        {"count 0", [](ModelBankWriter& w) { w.countOverride = 0; }, false},
        {"count -1", [](ModelBankWriter& w) { w.countOverride = -1; }, false},
        {"count 1000",
         [](ModelBankWriter& w) { w.recordings.assign(1000, ModelBankWriter::constant(60, 0, 100, 10, 90)); }, false},
        {"count 999",
         [](ModelBankWriter& w) { w.recordings.assign(999, ModelBankWriter::constant(60, 0, 100, 10, 90)); }, true},
        {"count above the entries present", [](ModelBankWriter& w) { w.countOverride = 2; }, false},
        {"sample rate 8000", [](ModelBankWriter& w) { w.sampleRate = 8000; }, false},
        {"sample rate 8001", [](ModelBankWriter& w) { w.sampleRate = 8001; }, true},
        {"length 16", [](ModelBankWriter& w) { w.recordings[0] = ModelBankWriter::constant(60, 0, 16, 0, 16); }, false},
        {"length 17, loop end above length",
         [](ModelBankWriter& w) { w.recordings[0] = ModelBankWriter::constant(60, 0, 17, 0, 65); }, false},
        {"loop 10..75 of 100",
         [](ModelBankWriter& w) { w.recordings[0] = ModelBankWriter::constant(60, 0, 100, 10, 75); }, true},
        {"loop 10..74 of 100",
         [](ModelBankWriter& w) { w.recordings[0] = ModelBankWriter::constant(60, 0, 100, 10, 74); }, false},
        {"negative loop start",
         [](ModelBankWriter& w) { w.recordings[0] = ModelBankWriter::constant(60, 0, 100, -1, 90); }, false},
        {"loop points whose difference wraps in 32 bits",
         [](ModelBankWriter& w) { w.recordings[0] = ModelBankWriter::constant(60, 0, 100, 0x60000000, -0x60000000); },
         false},
        {"loop end before loop start",
         [](ModelBankWriter& w) { w.recordings[0] = ModelBankWriter::constant(60, 0, 100, 90, 10); }, false},
        {"layer 3", [](ModelBankWriter& w) { w.recordings[0].layer = 3; }, false},
        {"layer -1", [](ModelBankWriter& w) { w.recordings[0].layer = -1; }, false},
        {"note 0", [](ModelBankWriter& w) { w.recordings[0].note = 0; }, false},
        {"note 128", [](ModelBankWriter& w) { w.recordings[0].note = 128; }, false},
        {"note 127", [](ModelBankWriter& w) { w.recordings[0].note = 127; }, true},
        {"length 1322999 claimed, 100 frames present", [](ModelBankWriter& w) { w.recordings[0].length = 1322999; },
         false},
        {"length 1323000", [](ModelBankWriter& w) { w.recordings[0].length = 1323000; }, false},
    };

    for (const auto& c : cases)
    {
        // Each case changes its own copy of the valid base, so a refusal comes from that one
        // change and changes never add up.
        auto w = oneRecording();
        c.change(w);
        EXPECT_EQ(parses(w.toBytes()), c.valid) << c.name;
    }
}

TEST(Bank, RefusesTruncatedFilesAtEveryCut)
{
    ModelBankWriter w;
    w.recordings.push_back(ModelBankWriter::constant(60, 0, 100, 10, 90));
    w.recordings.push_back(ModelBankWriter::constant(72, 1, 100, 10, 90));
    // Two recordings of 424 bytes after the 16 byte header give 864 bytes. The uncut bytes must
    // parse first, or the refusals below would prove nothing.
    const auto full = w.toBytes();
    ASSERT_TRUE(parses(full));

    // Cuts inside the header, an entry header and the last sample block.
    for (std::size_t cut : {std::size_t(0), std::size_t(3), std::size_t(15), std::size_t(16), std::size_t(30),
                            full.size() - 401, full.size() - 2, full.size() - 1})
    {
        // A cut of 16 leaves the whole header and no entry, and 30 ends 14 bytes into the first
        // entry. Cutting 401 bytes off the end leaves 463, one byte short of the second entry's
        // fields, which end at 464. The last two cuts lose one whole sample and half a sample.
        std::vector<std::uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        Bank b;
        // The first recording is complete in the last three cuts, so the empty list below shows
        // that entries already read are dropped on failure.
        EXPECT_FALSE(b.readFromMemory(part.data(), part.size())) << "cut at " << cut;
        EXPECT_TRUE(b.entries.empty());
        EXPECT_EQ(b.getEntry(60, 0), nullptr);
    }
}

TEST(Bank, RefusesHugeClaimsWithoutSizingForThem)
{
    // 999 recordings of the largest length claimed by a file of a few bytes:
    // about 5 GB if it were believed.
    ModelBankWriter w;
    // The samples stay empty while the length claims the maximum, so the file is 40 bytes: the
    // header and one set of entry fields.
    Rec r;
    r.note = 60;
    r.length = Bank::maxLength;
    r.loopStart = 0;
    r.loopEnd = Bank::maxLength;
    w.recordings.push_back(r);
    w.countOverride = 999;

    const auto bytes = w.toBytes();
    EXPECT_FALSE(parses(bytes));
}

TEST(Bank, ReadsFromFileAndFailsOnMissingOrBrokenFiles)
{
    test::TemporaryFolder temp;
    auto w = oneRecording();
    ASSERT_TRUE(w.writeFile(temp["good.qob"].getFullPathName().toStdString()));

    Bank good;
    EXPECT_TRUE(good.read(temp["good.qob"].getFullPathName().toStdString()));
    EXPECT_EQ(good.entries.size(), 1u);

    Bank missing;
    EXPECT_FALSE(missing.read(temp["missing.qob"].getFullPathName().toStdString()));

    auto bytes = w.toBytes();
    // One byte less leaves half of the last sample missing.
    bytes.resize(bytes.size() - 1);
    ASSERT_TRUE(temp["cut.qob"].replaceWithData(bytes.data(), bytes.size()));
    Bank cut;
    EXPECT_FALSE(cut.read(temp["cut.qob"].getFullPathName().toStdString()));
    EXPECT_TRUE(cut.entries.empty());

    // A folder's path exists but holds no bank bytes, so this differs from the missing file above.
    Bank folder;
    EXPECT_FALSE(folder.read(temp.path()));
}

// Tests and tools make the same banks side by side: a bank being written
// again is never read half-written.
TEST(Bank, ABankWrittenAgainIsAlwaysReadWhole)
{
    test::TemporaryFolder temp;
    const auto path = temp["bank.qob"].getFullPathName().toStdString();

    ModelBankWriter w;

    // Thirteen recordings of 12000 frames make a file of about 624 kB, large enough that a read
    // could overlap a write in progress.
    for (int note = 40; note <= 88; note += 4)
        w.recordings.push_back(ModelBankWriter::sine(note, 0, 12000, 440.0, 48000.0));

    // The bank must exist before the thread starts, otherwise the first reads could fail for want
    // of a file and count as broken.
    ASSERT_TRUE(w.writeFile(path));

    std::atomic<bool> done{false};
    // The thread uses w, path and done by reference, so it has to be joined before they go out of
    // scope. A fatal assertion between here and the join would return early and destroy a joinable
    // thread, which terminates the program.
    std::thread writer(
        [&]
        {
            for (int i = 0; i < 30; ++i)
                w.writeFile(path);

            done = true;
        });

    int reads = 0, broken = 0;

    while (!done.load())
    {
        Bank b;
        ++reads;
        broken += b.read(path) ? 0 : 1;
    }

    writer.join();
    // Without a single read the count of broken ones would be zero for no reason.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(broken, 0) << "of " << reads << " reads";
    // Counted after the join, when no write is under way and each temporary part file has been
    // renamed or removed.
    EXPECT_EQ(temp.folder.getNumberOfChildFiles(juce::File::findFiles), 1) << "nothing but the bank is left";
}

// A loader that is stopped abandons its read: the bank fails and keeps
// nothing; a flag that stays clear changes nothing.
TEST(Bank, AReadIsAbandonedOnceItsFlagIsSet)
{
    test::TemporaryFolder temp;
    ModelBankWriter w;
    w.recordings.push_back(ModelBankWriter::constant(60, 1, 100, 10, 90, 1000));
    w.recordings.push_back(ModelBankWriter::constant(64, 1, 100, 10, 90, 1000));
    const auto path = temp["two.qob"].getFullPathName().toStdString();
    ASSERT_TRUE(w.writeFile(path));

    for (const bool set : {false, true})
    {
        // The flag is fixed before the read begins. The same valid file is read both times, so the
        // flag alone decides the outcome.
        const std::atomic<bool> abandon{set};
        Bank b;
        EXPECT_EQ(b.read(path, &abandon), !set) << set;
        EXPECT_EQ(b.entries.size(), set ? 0u : 2u) << set;
        EXPECT_EQ(b.getEntry(60, 1) != nullptr, !set) << set;
    }
}

struct MapCase
{
    const char* name;
    std::vector<std::pair<int, int>> recordings; // note, layer
    int note;
    int layer;
    int expectedIndex; // index into the recordings
};

TEST(BankMap, ChoosesLayerFallbackAndNearestNote)
{
    // Layer is chosen before note: with soft at 60 and medium at 62, a strong 60 takes the medium
    // recording although the soft one matches the note. Soft and strong fall back to medium first,
    // and medium prefers strong to soft. Within the chosen layer the nearest note wins, and a tie
    // goes up: 62 lies 2 from both 60 and 64 and takes 64.
    const MapCase cases[] = {
        {"only medium: soft uses medium", {{60, 1}}, 60, 0, 0},
        {"only medium: strong uses medium", {{60, 1}}, 60, 2, 0},
        {"soft and strong: medium uses strong", {{60, 0}, {60, 2}}, 60, 1, 1},
        {"only strong: soft uses strong", {{60, 2}}, 60, 0, 0},
        {"only soft: strong uses soft", {{60, 0}}, 60, 2, 0},
        {"soft and medium: strong uses medium", {{60, 0}, {62, 1}}, 60, 2, 1},
        {"medium and strong: soft uses medium", {{60, 2}, {62, 1}}, 60, 0, 1},
        {"equal distance: the upper wins", {{60, 0}, {64, 0}}, 62, 0, 1},
        {"nearer lower note", {{60, 0}, {64, 0}}, 61, 0, 0},
        {"nearer upper note", {{60, 0}, {64, 0}}, 63, 0, 1},
        {"note 127 takes the highest", {{60, 0}, {64, 0}}, 127, 0, 1},
        {"note 0 takes the lowest", {{60, 0}, {64, 0}}, 0, 0, 0},
        {"same note and layer: the first wins", {{60, 0}, {60, 0}}, 60, 0, 0},
        {"own layer before a nearer other", {{60, 0}, {61, 1}}, 61, 0, 0},
    };

    for (const auto& c : cases)
    {
        ModelBankWriter w;

        for (auto [note, layer] : c.recordings)
            w.recordings.push_back(ModelBankWriter::constant(note, layer, 100, 10, 90));

        const auto bytes = w.toBytes();
        Bank b;
        ASSERT_TRUE(b.readFromMemory(bytes.data(), bytes.size())) << c.name;
        // Addresses are compared, not contents, because the two recordings of the duplicate case
        // are identical and only their position tells which was chosen.
        EXPECT_EQ(b.getEntry(c.note, c.layer), &b.entries[static_cast<std::size_t>(c.expectedIndex)]) << c.name;
    }
}

TEST(BankMap, FillsEveryNoteAndLayer)
{
    ModelBankWriter w;
    w.recordings.push_back(ModelBankWriter::constant(40, 1, 100, 10, 90));
    w.recordings.push_back(ModelBankWriter::constant(90, 1, 100, 10, 90));
    const auto bytes = w.toBytes();
    Bank b;
    ASSERT_TRUE(b.readFromMemory(bytes.data(), bytes.size()));

    // Notes 40 and 90 meet at 65, which is 25 from each and goes to the upper one, so 64 is the
    // last note on 40. Both recordings are on layer 1, so layers 0 and 2 are filled by fallback.
    for (int note = 0; note < Bank::numNotes; ++note)
        for (int layer = 0; layer < Bank::numLayers; ++layer)
        {
            const auto* e = b.getEntry(note, layer);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->note, note <= 64 ? 40 : 90) << note;
        }

    // One step outside the range of notes or layers gives null instead of the nearest recording.
    EXPECT_EQ(b.getEntry(128, 0), nullptr);
    EXPECT_EQ(b.getEntry(-1, 0), nullptr);
    EXPECT_EQ(b.getEntry(60, 3), nullptr);
}

} // namespace
} // namespace quarnorvel
