/*
 * Drives the node as a host would: settings arrive as one packed number, prepare sets the rate and
 * starts the bank loader, process runs the engine in place and copies its display values into a
 * slider pack. The bank's slots in that pack are written by the loader thread instead, so tests
 * poll for them with waitFor and compare the other slots directly after a block. Several tests
 * fill the pack with -100 first, so a slot that was not written can be told from one that was.
 * Folder choice, descriptor changes and lock contention are tested on the same path.
 */
#include "tests/product/node/NodeTestHelpers.h"

#include "core/util/RelaxedFloatAccess.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace project
{
namespace test
{

using quarnorvel::BankLoader;
using quarnorvel::Engine;

// The checks follow a packed value from the parameter's callback to the engine's setting, then
// show that values without a valid address leave the settings alone.
TEST_F(NodeTest, OnePackedParameterDrivesAllSettings)
{
    Node node;
    weavenet::ParameterDescriptionList list;
    node.createParameters(list);

    ASSERT_EQ(list.size(), 1);
    const auto& p = list.getReference(0);
    EXPECT_EQ(p.getId(), "Data");
    EXPECT_EQ(p.index, 0);
    EXPECT_EQ(p.min, 0.0f);
    EXPECT_EQ(p.max, 16760832.0f);
    EXPECT_EQ(p.interval, 0.0f);
    EXPECT_EQ(p.skew, 1.0f);
    EXPECT_FALSE(p.inverted);
    EXPECT_EQ(p.defaultValue, 0.0f);

    // the callback decodes into the engine's settings
    p.call(packed(quarnorvel::Blend, 16383));
    EXPECT_DOUBLE_EQ(node.getEngine().getParameter(quarnorvel::Blend), 1.0);
    p.call(packed(quarnorvel::ViolinInstrument, 40));
    // An instrument is sent as its plain number, and 40 lies beyond the last one, so the engine
    // holds it at 18.
    EXPECT_DOUBLE_EQ(node.getEngine().getParameter(quarnorvel::ViolinInstrument), 18.0);

    // the default 0 of the description means in_gain -12 dB
    p.call(0.0);
    // Zero is a full message of its own: setting 0 at its lowest step, which is -12 for the input
    // gain.
    EXPECT_DOUBLE_EQ(node.getEngine().getParameter(quarnorvel::InGain), -12.0);

    // values addressing nothing change no setting
    std::vector<double> before;
    // The snapshot is taken after the calls above, so it holds the moved values and a reset to
    // defaults would show up as a change too.
    for (int i = 0; i < Engine::numSettings; ++i)
        before.push_back(node.getEngine().getParameter(i));

    // Settings are numbered 0 to 27, so 28 is the first address without one; the others are a
    // negative value, the largest packed value and one that is no number.
    for (double v : {packed(28, 0), -16384.0, PackedParameter::MaxValue, std::nan("")})
        node.setPackedParameter(v);

    for (int i = 0; i < Engine::numSettings; ++i)
        EXPECT_EQ(node.getEngine().getParameter(i), before[static_cast<std::size_t>(i)]) << i;
}

// The output gain serves as the probe: changing the setting does not move it at once, but a
// prepare that reaches the engine does. Comparing the gain before and after therefore tells
// whether the engine was prepared.
TEST_F(NodeTest, EnginePreparesForEveryPositiveSampleRate)
{
    Node node;
    node.prepare(specs(48000.0));
    EXPECT_DOUBLE_EQ(node.getLastSampleRate(), 48000.0);
    EXPECT_DOUBLE_EQ(node.getEngine().getSampleRate(), 48000.0);

    // a prepare jumps the output gain to its target; a skipped one leaves it
    node.setPackedParameter(packed(quarnorvel::OutVolume, 16383));
    // Read after the setting has changed but before any prepare, so it is still the old gain.
    const double unity = node.getEngine().getOutputGain();

    for (double rate : {0.0, -44100.0})
    {
        // A rate of zero or below must not reach the engine: the gain stays where it was and the
        // last good rate, 48000, is kept.
        node.prepare(specs(rate));
        EXPECT_DOUBLE_EQ(node.getEngine().getOutputGain(), unity) << rate;
        EXPECT_DOUBLE_EQ(node.getLastSampleRate(), 48000.0) << rate;
    }

    // the host activating the plug-in again: the engine starts afresh
    node.prepare(specs(48000.0));
    // The top step 16383 is +12 dB, a factor of 10^(12/20) = 3.98. The rate is the one already in
    // use, so a prepare skipped for an unchanged rate would fail here.
    EXPECT_NEAR(node.getEngine().getOutputGain(), std::pow(10.0, 12.0 / 20.0), 1e-12) << "same rate";

    node.setPackedParameter(packed(quarnorvel::OutVolume, 0));
    node.prepare(specs(44100.0));
    EXPECT_DOUBLE_EQ(node.getEngine().getSampleRate(), 44100.0);
    // Step 0 is -24 dB, a factor of about 0.063, reached without a single block having run.
    EXPECT_NEAR(node.getEngine().getOutputGain(), std::pow(10.0, -24.0 / 20.0), 1e-12);
}

TEST_F(NodeTest, LargerBlocksAtTheSameRateAreReserved)
{
    Node node;
    node.prepare(specs(48000.0, 256));
    EXPECT_GE(node.getEngine().getReservedBlockSize(), 256);

    // Only the block size differs from the first prepare, so a comparison of rates alone would
    // leave room for 256 samples.
    node.prepare(specs(48000.0, 8192));
    EXPECT_GE(node.getEngine().getReservedBlockSize(), 8192);
}

// Starting the loader and preparing the engine are separate: with a rate of 0 the first happens
// and the second waits.
TEST_F(NodeTest, FirstPrepareStartsTheLoaderEvenWithoutASampleRate)
{
    Node node;
    EXPECT_FALSE(node.hasStarted());

    // Set before the first prepare, so the loader's first request is already instrument 1 and not
    // the default 0.
    node.setPackedParameter(packed(quarnorvel::ViolinInstrument, 1));
    node.prepare(specs(0.0));

    EXPECT_TRUE(node.hasStarted());
    EXPECT_DOUBLE_EQ(node.getLastSampleRate(), 0.0) << "the engine waits for a real rate";

    auto& loader = node.getEngine().getPlayer().getLoader();
    EXPECT_TRUE(loader.isRunning());
    EXPECT_EQ(loader.getRequestedIndex(), 1) << "the requested instrument is vn_inst";
    EXPECT_EQ(loader.getFolder(), modelFolderIn(common).getFullPathName().toStdString())
        << "no violin bank anywhere: the machine-wide folder";

    // The loaded index also moves to 1 when no bank was found; it tells which instrument the last
    // finished attempt was for, not that there is a bank.
    EXPECT_TRUE(quarnorvel::test::waitFor(
        [&] { return loader.getState() == BankLoader::NotFound && loader.getLoadedIndex() == 1; }));

    // a host that processes anyway gets finite output from the unprepared engine
    StereoBlock b(256, 0.5f);
    node.process(b.data);

    for (std::size_t i = 0; i < b.left.size(); ++i)
        ASSERT_TRUE(std::isfinite(b.left[i]) && std::isfinite(b.right[i])) << i;
}

// The block size of a prepare is a hint for reserving room, not a condition: the engine takes the
// rate even with -1 or 0.
TEST_F(NodeTest, ANonPositiveBlockSizeStillPreparesTheEngine)
{
    for (int blockSize : {-1, 0})
    {
        Node node;
        node.prepare(specs(44100.0, blockSize));
        EXPECT_DOUBLE_EQ(node.getLastSampleRate(), 44100.0) << blockSize;
        EXPECT_DOUBLE_EQ(node.getEngine().getSampleRate(), 44100.0) << blockSize;

        // Preparing again with the same values has to hold as well, before 128 samples arrive that
        // no prepare announced.
        node.prepare(specs(44100.0, blockSize));

        StereoBlock b(128, 0.25f);
        node.process(b.data);
        EXPECT_TRUE(std::isfinite(b.left[127]) && std::isfinite(b.right[127])) << blockSize;
    }
}

// Both banks lie in the user's folder, and instrument 1 is asked for before the first prepare, so
// the folder is chosen with that request in place.
TEST_F(NodeTest, FolderIsChosenOnceAndTheBankLoads)
{
    ASSERT_TRUE(writeBank(user, "violin"));
    ASSERT_TRUE(writeBank(user, "viola"));

    Node node;
    node.setPackedParameter(packed(quarnorvel::ViolinInstrument, 1));
    node.prepare(specs(48000.0));

    auto& loader = node.getEngine().getPlayer().getLoader();
    const auto folder = modelFolderIn(user).getFullPathName().toStdString();
    EXPECT_EQ(loader.getFolder(), folder);
    EXPECT_TRUE(quarnorvel::test::waitFor(
        [&] { return loader.getState() == BankLoader::Ready && loader.getLoadedIndex() == 1; }));

    // later prepares never look again
    ModelFolder::setApplicationDataFolders(common.folder, common.folder);
    node.prepare(specs(44100.0));
    node.prepare(specs(48000.0));
    EXPECT_EQ(loader.getFolder(), folder);
}

// A descriptor of another type is dropped without replacing the target already held, and
// numDataTypes is the type of an empty descriptor.
TEST_F(NodeTest, OnlySliderPacksBecomeTheDisplayTarget)
{
    juce::ReferenceCountedObjectPtr<runa::SliderPackData> pack(new runa::SliderPackData());
    pack->setNumSliders(16);
    juce::ReferenceCountedObjectPtr<runa::SampleLookupTable> table(new runa::SampleLookupTable());

    Node node;
    node.setExternalData(kolt::ExternalData(table.get(), 0), 0);
    EXPECT_EQ(node.getDisplayData().dataType, kolt::ExternalData::DataType::numDataTypes);

    // The slot number 3 differs from the 0 used elsewhere, so the type of the data decides and not
    // its index.
    node.setExternalData(kolt::ExternalData(pack.get(), 0), 3);
    EXPECT_EQ(node.getDisplayData().dataType, kolt::ExternalData::DataType::SliderPack);
    EXPECT_EQ(node.getDisplayData().obj, pack.get());
    EXPECT_EQ(node.getDisplayData().numSamples, 16);
    EXPECT_EQ(node.externalData.dataType, kolt::ExternalData::DataType::numDataTypes)
        << "the base's descriptor is not touched";

    node.setExternalData(kolt::ExternalData(table.get(), 0), 0);
    EXPECT_EQ(node.getDisplayData().obj, pack.get()) << "a later table is ignored too";
}

// The number of copied values is the smaller of the slider count and 14: 16 sliders give 14 and
// leave two untouched, 10 sliders give 10.
TEST_F(NodeTest, ProcessRunsTheEngineInPlaceAndCopiesTheDisplayValues)
{
    struct Case
    {
        int numSliders;
        int numCopied;
    };

    for (const auto& c : {Case{16, 14}, Case{14, 14}, Case{10, 10}, Case{1, 1}})
    {
        juce::ReferenceCountedObjectPtr<runa::SliderPackData> pack(new runa::SliderPackData());
        pack->setNumSliders(c.numSliders);

        // No slot may keep this value by accident of the default, so a slider outside the copied
        // range is recognised by its -100.
        for (int i = 0; i < c.numSliders; ++i)
            pack->setValue(i, -100.0f, juce::dontSendNotification);

        Node node;
        node.setExternalData(kolt::ExternalData(pack.get(), 0), 0);
        node.prepare(specs(48000.0));

        StereoBlock b(512, 0.25f);
        node.process(b.data);

        // A sample late in the block is checked, since a constant 0.25 at the input makes an
        // unprocessed output easy to tell.
        EXPECT_NE(b.left[500], 0.25f) << "the engine wrote its output into the channels";
        EXPECT_TRUE(std::isfinite(b.left[500]) && std::isfinite(b.right[500]));

        const float* display = node.getEngine().getDisplayValues();

        // the bank's slots are the loader thread's
        const auto isBankSlot = [](int i) {
            return i == Engine::BankState || i == Engine::LowestNote || i == Engine::HighestNote ||
                   i == Engine::Instrument;
        };

        for (int i = 0; i < c.numSliders; ++i)
        {
            if (i >= c.numCopied)
            {
                EXPECT_EQ(pack->getValue(i), -100.0f) << c.numSliders << " sliders, slot " << i;
            }
            else if (!isBankSlot(i))
            {
                EXPECT_EQ(pack->getValue(i), display[i]) << c.numSliders << " sliders, slot " << i;
            }
        }

        const auto& loader = node.getEngine().getPlayer().getLoader();

        // The instrument is slot 13, the last of the 14, so a pack that holds it holds the other
        // three bank slots too; the packs of 10 and 1 sliders skip this check.
        if (c.numCopied > Engine::Instrument)
        {
            EXPECT_TRUE(quarnorvel::test::waitFor(
                [&]
                {
                    // One status is taken and all four slots are compared with it. The loader may
                    // move on between two polls, so a mismatch means trying again, and Loading is
                    // not accepted as the end.
                    const auto status = loader.getStatus();
                    return pack->getValue(Engine::BankState) == static_cast<float>(status.state) &&
                           pack->getValue(Engine::LowestNote) == static_cast<float>(status.lowestNote) &&
                           pack->getValue(Engine::HighestNote) == static_cast<float>(status.highestNote) &&
                           pack->getValue(Engine::Instrument) == static_cast<float>(status.instrument) &&
                           status.state != BankLoader::Loading;
                }))
                << c.numSliders << " sliders";
        }
    }
}

// The loader thread writes the bank's state, instrument and range from one
// of its statuses, with no block run: a display without a device shows them.
TEST_F(NodeTest, TheBankSlotsHoldTheLoadedBankWithoutABlock)
{
    ASSERT_TRUE(writeBank(user, "violin"));
    juce::ReferenceCountedObjectPtr<runa::SliderPackData> pack(new runa::SliderPackData());
    pack->setNumSliders(14);

    for (int i = 0; i < 14; ++i)
        pack->setValue(i, -100.0f, juce::dontSendNotification);

    Node node;
    node.setExternalData(kolt::ExternalData(pack.get(), 0), 0);
    node.prepare(specs(48000.0));

    ASSERT_TRUE(quarnorvel::test::waitFor(
        [&]
        {
            // State and instrument are awaited together, which leaves the range slots to be
            // checked against the bank they belong to.
            return pack->getValue(Engine::BankState) == static_cast<float>(BankLoader::Ready) &&
                   pack->getValue(Engine::Instrument) == 0.0f;
        }));
    EXPECT_EQ(pack->getValue(Engine::LowestNote), 55.0f) << "the small sine bank's range";
    EXPECT_EQ(pack->getValue(Engine::HighestNote), 99.0f);
    // The input level still holds the fill value, which proves that no block and no meter reset
    // wrote it.
    EXPECT_EQ(pack->getValue(Engine::InputDb), -100.0f) << "no block, no level";
}

// Once blocks stop, the meters fall to silence instead of keeping the last
// block's values; the next block shows what it plays.
TEST_F(NodeTest, TheMetersFallToSilenceOnceBlocksStop)
{
    ASSERT_TRUE(writeBank(user, "violin"));
    juce::ReferenceCountedObjectPtr<runa::SliderPackData> pack(new runa::SliderPackData());
    pack->setNumSliders(14);

    Node node;
    node.setExternalData(kolt::ExternalData(pack.get(), 0), 0);
    node.prepare(specs(48000.0));
    auto& loader = node.getEngine().getPlayer().getLoader();
    ASSERT_TRUE(quarnorvel::test::waitFor([&] { return loader.getState() == BankLoader::Ready; }));

    // a 220 Hz string
    std::vector<float> tone(512 * 40);

    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] =
            0.4f * static_cast<float>(std::sin(2.0 * 3.141592653589793 * 220.0 * static_cast<double>(i) / 48000.0));

    // 40 blocks of 512 samples are 20480 samples, about 0.43 s at 48 kHz, enough for the level and
    // the swell to rise.
    for (int b = 0; b < 40; ++b)
    {
        StereoBlock block(512);
        std::copy_n(tone.begin() + b * 512, 512, block.left.begin());
        std::copy_n(tone.begin() + b * 512, 512, block.right.begin());
        node.process(block.data);
    }

    // The meters must be up first; otherwise the fall below would be met by values that had not
    // moved.
    ASSERT_GT(pack->getValue(Engine::InputDb), -30.0f);
    ASSERT_GT(pack->getValue(Engine::Swell), 0.5f);

    EXPECT_TRUE(quarnorvel::test::waitFor([&] { return pack->getValue(Engine::InputDb) == -100.0f; }, 5000))
        << "the input meter keeps the last block's level";

    // Each kind of slot has its own resting value: -100 for levels, -1 for the note because 0 is a
    // valid note number, and 0 for the rest.
    for (const int level : {Engine::InputDb, Engine::OutputDb, Engine::BowDb, Engine::ViolinDb})
        EXPECT_EQ(pack->getValue(level), -100.0f) << level;

    EXPECT_EQ(pack->getValue(Engine::Note), -1.0f);

    for (const int none : {Engine::Confidence, Engine::Dynamics, Engine::Swell, Engine::Voices, Engine::Cents})
        EXPECT_EQ(pack->getValue(none), 0.0f) << none;

    EXPECT_EQ(pack->getValue(Engine::BankState), static_cast<float>(BankLoader::Ready)) << "the bank stays";
    EXPECT_EQ(pack->getValue(Engine::HighestNote), 99.0f);

    StereoBlock again(512, 0.3f);
    node.process(again.data);
    // The next block writes its own level again, so falling silent does not switch the copy off.
    EXPECT_EQ(pack->getValue(Engine::InputDb), node.getEngine().getDisplayValue(Engine::InputDb));
}

TEST_F(NodeTest, DisplayCopySkipsABlockWhileAnotherThreadWritesTheSliderPack)
{
    juce::ReferenceCountedObjectPtr<runa::SliderPackData> pack(new runa::SliderPackData());
    pack->setNumSliders(14);
    pack->setValue(0, -100.0f, juce::dontSendNotification);

    Node node;
    node.setExternalData(kolt::ExternalData(pack.get(), 0), 0);
    node.prepare(specs(48000.0));
    StereoBlock b(64);

    // The two threads take turns through this number: 1 means the writer holds the pack's lock, 2
    // lets it go. Without it the block could run before the lock is taken.
    std::atomic<int> step{0};
    std::thread writer(
        [&]
        {
            runa::ReadWriteSpinLock::ScopedWriteLock sl(pack->getDataLock());
            step = 1;

            while (step.load() != 2)
                std::this_thread::yield();
        });

    while (step.load() != 1)
        std::this_thread::yield();

    node.process(b.data);
    // Read directly from the array, since the writer still holds the data lock at this point.
    EXPECT_EQ(pack->getDataArray()[0], -100.0f) << "busy: skipped without waiting";

    step = 2;
    writer.join();

    // With the lock free again the next block copies, so a skipped block costs one update and not
    // the display.
    node.process(b.data);
    EXPECT_EQ(pack->getValue(0), node.getEngine().getDisplayValue(Engine::InputDb));

    // the writing thread itself copies
    pack->setValue(0, -100.0f, juce::dontSendNotification);
    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(pack->getDataLock());
        // The thread that holds the write lock may process: the copy goes through there, where
        // another thread's lock made it skip.
        node.process(b.data);
    }
    EXPECT_EQ(pack->getValue(0), node.getEngine().getDisplayValue(Engine::InputDb));
}

// The descriptor is filled by hand here, so the copy has a plain array and no object whose lock it
// could take.
TEST_F(NodeTest, DisplayCopyWithoutObjectOrSizeOrChannels)
{
    // outlives the node: its loader thread writes into it
    float values[20];
    std::fill(std::begin(values), std::end(values), -100.0f);

    Node node;
    node.prepare(specs(48000.0));

    // a descriptor without an object is copied into without a lock
    kolt::ExternalData d;
    d.dataType = kolt::ExternalData::DataType::SliderPack;
    d.data = values;
    d.numSamples = 20;
    d.numChannels = 1;
    node.setExternalData(d, 0);

    StereoBlock b(32);
    node.process(b.data);
    EXPECT_EQ(runa::RelaxedFloatAccess::load(values + Engine::InputDb),
              node.getEngine().getDisplayValue(Engine::InputDb));
    EXPECT_TRUE(quarnorvel::test::waitFor(
        [&] { return runa::RelaxedFloatAccess::load(values + Engine::BankState) == BankLoader::NotFound; }))
        << "the loader tells its state";
    // The array has 20 places and the engine 14 values, so index 14 is the first one the copy must
    // leave alone.
    EXPECT_EQ(values[14], -100.0f);

    // no samples: nothing copied (the loader writes nothing either once the descriptor is empty)
    d.numSamples = 0;
    node.setExternalData(d, 0);
    // The refill comes after the empty descriptor is set, because until then the loader thread may
    // still write into the array.
    std::fill(std::begin(values), std::end(values), -100.0f);
    node.process(b.data);
    EXPECT_EQ(runa::RelaxedFloatAccess::load(values), -100.0f);

    // fewer than two channels: the engine does not run, the copy still does
    d.numSamples = 14;
    node.setExternalData(d, 0);
    StereoBlock mono(32, 0.5f);
    mono.data.numChannels = 1;
    node.process(mono.data);
    // The samples pass unchanged with one channel, while the display copy below still runs.
    EXPECT_EQ(mono.left[31], 0.5f);
    EXPECT_EQ(runa::RelaxedFloatAccess::load(values), node.getEngine().getDisplayValue(0));
}

// Descriptors and settings change on other threads while the audio thread runs
// blocks and copies the display values (run under ThreadSanitizer in CI).
TEST_F(NodeTest, DescriptorAndSettingChangesWhileProcessing)
{
    juce::ReferenceCountedObjectPtr<runa::SliderPackData> packs[2] = {new runa::SliderPackData(),
                                                                      new runa::SliderPackData()};
    // The packs differ in size, so a copy that mixed the pointer of one with the length of the
    // other would write beyond the smaller pack.
    packs[0]->setNumSliders(14);
    packs[1]->setNumSliders(10);

    Node node;
    node.setExternalData(kolt::ExternalData(packs[0].get(), 0), 0);
    node.prepare(specs(48000.0, 128));

    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            StereoBlock b(128);

            for (int k = 0; k < 400; ++k)
            {
                // Every seventh block starts with a single 0.5 sample, so the engine has something
                // to follow now and then.
                b.left[0] = b.right[0] = (k % 7 == 0) ? 0.5f : 0.0f;
                node.process(b.data);
            }

            done = true;
        });

    for (int k = 0; !done.load(); ++k)
    {
        auto* pack = packs[k % 2].get();

        // as the hardcoded host hands over a new descriptor
        {
            runa::ReadWriteSpinLock::ScopedWriteLock sl(pack->getDataLock());
            node.setExternalData(kolt::ExternalData(pack, 0), 0);
        }

        // The remainder keeps the step within 0 to 16383 however many rounds the audio thread
        // allows.
        node.setPackedParameter(packed(quarnorvel::RoomMix, k % 16384));
    }

    audio.join();

    StereoBlock b(16);
    node.process(b.data);
    const auto* target = static_cast<const runa::SliderPackData*>(node.getDisplayData().obj);
    ASSERT_NE(target, nullptr);
    // Voices is slot 9, the last of the smaller pack, so the comparison is valid whichever of the
    // two packs was set last.
    EXPECT_EQ(target->getValue(Engine::Voices), node.getEngine().getDisplayValue(Engine::Voices));
}

} // namespace test
} // namespace project
