/*
 * Exercises a set of 17 flags, one that passes all channels and 16 for the single channels, which
 * is stored and restored as an integer. Bit 0 of that integer is the all-channels flag and bit p +
 * 1 belongs to zero-based position p. The flags are independent of each other, so a reader has to
 * look at both kinds. One test also copies and reads a filter while a second thread changes it.
 */
#include "core/events/MidiChannelFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace runa
{

TEST(MidiChannelFilter, DefaultPassesAllChannels)
{
    static_assert(sizeof(MidiChannelFilter) == 17, "");
    MidiChannelFilter f;
    EXPECT_TRUE(f.isAllChannels());
    // The channel flags start off even though every channel passes, because the all-channels flag
    // alone gives that result.
    for (int p = 0; p < 16; ++p)
        EXPECT_FALSE(f.isChannelEnabled(p)) << p;
    EXPECT_EQ(f.exportData(), 1);
}

TEST(MidiChannelFilter, RestoreFromMask)
{
    MidiChannelFilter f;
    // Bit 0 is clear and bits 1 and 2 are set, which gives positions 0 and 1, or channels 1 and 2.
    f.restoreFromData(0b110);
    EXPECT_FALSE(f.isAllChannels());
    EXPECT_TRUE(f.isChannelEnabled(0));
    EXPECT_TRUE(f.isChannelEnabled(1));
    for (int p = 2; p < 16; ++p)
        EXPECT_FALSE(f.isChannelEnabled(p)) << p;
    EXPECT_EQ(f.exportData(), 6);

    f.restoreFromData(1 << 16); // channel 16 only
    EXPECT_TRUE(f.isChannelEnabled(15));
    EXPECT_FALSE(f.isChannelEnabled(0));
    EXPECT_EQ(f.exportData(), 1 << 16);

    f.restoreFromData(-1); // bits above 16 are ignored
    EXPECT_TRUE(f.isAllChannels());
    EXPECT_EQ(f.exportData(), 0x1FFFF);

    f.restoreFromData(0);
    EXPECT_FALSE(f.isAllChannels());
    EXPECT_EQ(f.exportData(), 0);
}

TEST(MidiChannelFilter, MaskRoundTrip)
{
    MidiChannelFilter f;
    for (int mask = 0; mask < (1 << 17); ++mask)
    {
        f.restoreFromData(mask);
        ASSERT_EQ(f.exportData(), mask);
        ASSERT_EQ(f.isAllChannels(), (mask & 1) != 0);
        // One position is tested for each mask. Mask 19 gives position 3, whose flag is bit 4, and
        // 19 >> 4 is 1, so it must be on.
        ASSERT_EQ(f.isChannelEnabled(mask % 16), ((mask >> (mask % 16 + 1)) & 1) != 0);
    }
}

TEST(MidiChannelFilter, SettersAndPositions)
{
    MidiChannelFilter f;
    f.setAllChannels(false);
    f.setChannelEnabled(0, true);  // channel 1
    f.setChannelEnabled(9, true);  // channel 10
    f.setChannelEnabled(15, true); // channel 16
    EXPECT_EQ(f.exportData(), (1 << 1) | (1 << 10) | (1 << 16));

    f.setChannelEnabled(9, false);
    EXPECT_FALSE(f.isChannelEnabled(9));
    f.setAllChannels(true);
    EXPECT_TRUE(f.isAllChannels());
    // Turning on all channels keeps the single flags as they were: positions 0 and 15 are still
    // set and 9 is still off.
    EXPECT_EQ(f.exportData(), 1 | (1 << 1) | (1 << 16));

    // positions outside 0..15 are ignored
    const int before = f.exportData();
    f.setChannelEnabled(-1, true);
    f.setChannelEnabled(16, true);
    EXPECT_EQ(f.exportData(), before);
    EXPECT_FALSE(f.isChannelEnabled(-1));
    EXPECT_FALSE(f.isChannelEnabled(16));

    MidiChannelFilter g;
    g.restoreFromData(f.exportData());
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(g.isChannelEnabled(p), f.isChannelEnabled(p));
    EXPECT_EQ(g.isAllChannels(), f.isAllChannels());
}

TEST(MidiChannelFilter, TheInterfaceWritesWhileTheAudioThreadReadsAndCopies)
{
    MidiChannelFilter f;
    std::atomic<bool> done{false};

    // the audio side reads the flags and the chain copies the filter
    std::thread reader(
        [&]
        {
            int seen = 0;

            while (!done.load())
            {
                const MidiChannelFilter copy(f);
                seen += copy.isChannelEnabled(2) ? 1 : 0;
                seen += f.exportData() & 1;
            }

            EXPECT_GE(seen, 0);
        });

    for (int i = 0; i < 20000; ++i)
    {
        // The all-channels flag flips on each pass, while a given position gets the same value
        // every time round, as 16 is a multiple of 4.
        f.setAllChannels((i & 1) != 0);
        f.setChannelEnabled(i % 16, (i & 2) != 0);
    }

    // The reader loops until it sees this flag, so it must be set before join() or the test would
    // hang.
    done.store(true);
    reader.join();

    // A new filter starts with this flag on, so turning it off here makes a missed copy visible.
    f.setAllChannels(false);
    MidiChannelFilter assigned;
    assigned = f;
    EXPECT_FALSE(assigned.isAllChannels()) << "a copy takes every flag";
    EXPECT_EQ(assigned.exportData(), f.exportData());
}

} // namespace runa
