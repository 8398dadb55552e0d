/*
 * Exercises a routing matrix that maps source channels to destination channels, with a second,
 * separate table of sends. Tests typically widen a matrix through its channel counts, apply edits
 * or load a saved tree, and then compare the destinations read back with literal lists in which -1
 * means no connection. Set-up order matters: an edit beyond the current counts fails, so the
 * counts are raised first. The owner object records callbacks, which shows when an edit is
 * announced and whether the lock is held at that moment. Later parts cover peak meters, access
 * from two threads, and the names and extra outputs a matrix gets from the module that owns it.
 */
#include "modules/routing/RoutableProcessor.h"

#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using Matrix = RoutableProcessor::MatrixData;

/** A routable owner that is no module: counts what the matrix tells it. */
struct CountingOwner : public RoutableProcessor
{
    void numSourceChannelsChanged() override { ++sourceChanges; }
    void numDestinationChannelsChanged() override { ++destinationChanges; }

    // Runs inside the edit, on the editing thread. The count and the lock state are recorded
    // before the optional hook runs, so a hook that calls back into the matrix cannot disturb
    // them.
    void connectionChanged() override
    {
        ++connectionChanges;
        // Has to be sampled here, because the lock is released again by the time the edit returns
        // to the test.
        heldWriteLock = getMatrix().getLock().holdsWriteLock();

        if (onConnectionChanged)
            onConnectionChanged();
    }

    int sourceChanges = 0;
    int destinationChanges = 0;
    int connectionChanges = 0;
    bool heldWriteLock = false;
    std::function<void()> onConnectionChanged;
};

// Reads through the public getter, so a stored destination beyond the destination count shows up
// as -1. The list has one entry per source, so comparing it with a literal also checks the source
// count.
std::vector<int> destinations(const Matrix& m)
{
    std::vector<int> result;

    for (int i = 0; i < m.getNumSourceChannels(); ++i)
        result.push_back(m.getConnectedDestination(i));

    return result;
}

// The same view of the send table, which the matrix keeps apart from the connections.
std::vector<int> sendDestinations(const Matrix& m)
{
    std::vector<int> result;

    for (int i = 0; i < m.getNumSourceChannels(); ++i)
        result.push_back(m.getSendDestination(i));

    return result;
}

// Aggregate order is source then destination, left before right: {1, 1, 2, 0} reads as left 1 -> 1
// and right 2 -> 0. A side without a connected source is -1, -1.
struct Stereo
{
    int leftSource, leftDestination, rightSource, rightDestination;
};

void expectStereo(const RoutableProcessor& p, const Stereo& s)
{
    EXPECT_EQ(p.getLeftSourceChannel(), s.leftSource);
    EXPECT_EQ(p.getLeftDestinationChannel(), s.leftDestination);
    EXPECT_EQ(p.getRightSourceChannel(), s.rightSource);
    EXPECT_EQ(p.getRightDestinationChannel(), s.rightDestination);
}

//==============================================================================
TEST(RoutingMatrix, StartsAsStraightStereoPair)
{
    CountingOwner owner;
    auto& m = owner.getMatrix();

    EXPECT_EQ(m.getNumSourceChannels(), 2);
    EXPECT_EQ(m.getNumDestinationChannels(), 2);
    EXPECT_EQ(destinations(m), (std::vector<int>{0, 1}));
    EXPECT_EQ(sendDestinations(m), (std::vector<int>{-1, -1}));
    EXPECT_FALSE(m.isResizingAllowed());
    EXPECT_FALSE(m.areMetersEnabled());
    expectStereo(owner, {0, 0, 1, 1});

    // Nothing was announced while the matrix was built.
    EXPECT_EQ(owner.connectionChanges, 0);
    EXPECT_EQ(owner.sourceChanges, 0);

    // This owner has no module id to show, so the matrix falls back to fixed names.
    EXPECT_EQ(m.getSourceName(), "Input");
    EXPECT_EQ(m.getDestinationName(), "Output");
}

//==============================================================================
// Edits on a 4 x 2 matrix that starts with 0 -> 0 and 1 -> 1.

enum class Op
{
    add,
    remove,
    toggle,
    toggleEnabling
};

// For toggleEnabling the destination is not passed on; it appears just in the failure message.
struct Edit
{
    Op op;
    int source;
    int destination;
    bool expectedResult;
};

// A limit of 2 selects the stereo rule, where a new source replaces the connected one of the same
// parity. The limits -1 and 16 in the cases below leave sources free of each other.
struct EditCase
{
    const char* name;
    int channelLimit;
    std::vector<Edit> edits;
    std::vector<int> expectedDestinations;
    Stereo expectedStereo;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoutingMatrixEdits : public ::testing::TestWithParam<EditCase>
{
};

TEST_P(RoutingMatrixEdits, KeepTheRuleOfTheChannelLimit)
{
    const auto& c = GetParam();

    CountingOwner owner;
    auto& m = owner.getMatrix();
    // Widens the sources only, so the destinations stay at two and an edit towards destination 2
    // is out of range. The new sources 2 and 3 start without a connection.
    m.setNumSourceChannels(4);
    m.setChannelLimit(c.channelLimit);

    for (const auto& e : c.edits)
    {
        bool result = false;

        switch (e.op)
        {
        case Op::add:
            result = m.addConnection(e.source, e.destination);
            break;
        case Op::remove:
            // The destination must be in range but need not match the stored one. In
            // FreeRemovalLeavesGap source 0 goes to 0, yet removing 0 -> 1 succeeds and clears it.
            result = m.removeConnection(e.source, e.destination);
            break;
        case Op::toggle:
            // Depends on whether the source is connected, not on where it goes. In
            // ToggleRemovesThenAdds source 0 loses 0 -> 0, then gains 0 -> 1, then loses that, and
            // ends at -1.
            result = m.toggleConnection(e.source, e.destination);
            break;
        case Op::toggleEnabling:
            // Takes the destination from the source number, so source 3 fails here with two
            // destinations, while source 1 toggles 1 -> 1.
            result = m.toggleEnabling(e.source);
            break;
        }

        EXPECT_EQ(result, e.expectedResult) << "edit of source " << e.source << " -> " << e.destination;
    }

    EXPECT_EQ(destinations(m), c.expectedDestinations);
    expectStereo(owner, c.expectedStereo);
}

// With limit 2, adding 2 -> 0 drops source 0, since both are even, and leaves {-1, 1, 0, -1}. Left
// is the first connected source in channel order, here 1, and right the second, here 2, whatever
// their parity or destination. A removal that would break the pair is undone and returns false. In
// SecondConnectedSourceIsRight the free matrix ends as {0, -1, 0, 1}: three sources are connected,
// and the first two, 0 and 2, form the stereo pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoutingMatrixEdits,
    ::testing::Values(
        EditCase{"StereoNewSourceReplacesSameParity", 2, {{Op::add, 2, 0, true}}, {-1, 1, 0, -1}, {1, 1, 2, 0}},
        EditCase{"StereoRemovalKeepsThePair",
                 2,
                 {{Op::add, 2, 0, true}, {Op::remove, 1, 1, false}},
                 {-1, 1, 0, -1},
                 {1, 1, 2, 0}},
        EditCase{"StereoRemovingOneOfTwoRestoresIt", 2, {{Op::remove, 0, 0, false}}, {0, 1, -1, -1}, {0, 0, 1, 1}},
        EditCase{"StereoOddSourceReplacesOddSource", 2, {{Op::add, 3, 1, true}}, {0, -1, -1, 1}, {0, 0, 3, 1}},
        EditCase{"FreeNewSourceKeepsOthers", -1, {{Op::add, 2, 0, true}}, {0, 1, 0, -1}, {0, 0, 1, 1}},
        EditCase{"FreeRemovalLeavesGap", -1, {{Op::remove, 0, 1, true}}, {-1, 1, -1, -1}, {1, 1, -1, -1}},
        EditCase{"FreeRemovingAllClearsStereo",
                 16,
                 {{Op::remove, 0, 0, true}, {Op::remove, 1, 0, true}},
                 {-1, -1, -1, -1},
                 {-1, -1, -1, -1}},
        EditCase{"SecondConnectedSourceIsRight",
                 -1,
                 {{Op::remove, 1, 1, true}, {Op::add, 3, 1, true}, {Op::add, 2, 0, true}},
                 {0, -1, 0, 1},
                 {0, 0, 2, 0}},
        EditCase{"SameConnectionAgainChangesNothing", -1, {{Op::add, 1, 1, false}}, {0, 1, -1, -1}, {0, 0, 1, 1}},
        EditCase{"OutOfRangeEditsFail",
                 -1,
                 {{Op::add, -1, 0, false},
                  {Op::add, 4, 0, false},
                  {Op::add, 0, 2, false},
                  {Op::add, 0, -1, false},
                  {Op::remove, 4, 0, false},
                  {Op::remove, 0, 2, false},
                  {Op::toggle, 0, 5, false}},
                 {0, 1, -1, -1},
                 {0, 0, 1, 1}},
        EditCase{"ToggleRemovesThenAdds",
                 -1,
                 {{Op::toggle, 0, 0, true}, {Op::toggle, 0, 1, true}, {Op::toggle, 0, 1, true}},
                 {-1, 1, -1, -1},
                 {1, 1, -1, -1}},
        EditCase{"ToggleEnablingUsesSameNumber",
                 -1,
                 {{Op::toggleEnabling, 3, 0, false}, {Op::toggleEnabling, 1, 0, true}},
                 {0, -1, -1, -1},
                 {0, 0, -1, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoutingMatrix, EditsTellTheOwnerUnderTheWriteLock)
{
    CountingOwner owner;
    auto& m = owner.getMatrix();

    // A meter update from inside the edit passes the lock its thread holds.
    owner.onConnectionChanged = [&]
    {
        // The array has room for the maximum channel count, and the entries after the first two
        // are zero.
        const float values[Matrix::NumMaxChannels] = {0.5f, 0.25f};
        m.setGainValues(values, true);
    };

    // Succeeds because no channel limit was set on this matrix. Under a limit of 2 the same
    // removal would be refused, and the assertion would end the test.
    ASSERT_TRUE(m.removeConnection(1, 1));
    EXPECT_EQ(owner.connectionChanges, 1);
    EXPECT_TRUE(owner.heldWriteLock);
    EXPECT_FALSE(m.getLock().holdsWriteLock());

    owner.connectionChanges = 0;
    // Source 5 does not exist on a two-source matrix. A failed edit must leave the owner alone,
    // which the cleared counter makes visible.
    EXPECT_FALSE(m.addConnection(5, 0));
    EXPECT_EQ(owner.connectionChanges, 0);
}

//==============================================================================
TEST(RoutingMatrix, SendsAreIndependentOfConnections)
{
    CountingOwner owner;
    auto& m = owner.getMatrix();
    m.setNumSourceChannels(4);
    m.setChannelLimit(2);

    EXPECT_FALSE(m.isSourceConnected(2));
    EXPECT_TRUE(m.addSendConnection(2, 1));
    // A send alone is enough for a source to count as connected.
    EXPECT_TRUE(m.isSourceConnected(2));
    EXPECT_EQ(sendDestinations(m), (std::vector<int>{-1, -1, 1, -1}));
    EXPECT_EQ(destinations(m), (std::vector<int>{0, 1, -1, -1}));

    // A removed send is gone, even on a stereo-limited matrix.
    EXPECT_TRUE(m.removeSendConnection(2, 1));
    EXPECT_EQ(sendDestinations(m), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_FALSE(m.isSourceConnected(2));

    // At most one send of each parity beyond two.
    EXPECT_TRUE(m.addSendConnection(0, 0));
    EXPECT_TRUE(m.addSendConnection(1, 1));
    EXPECT_TRUE(m.addSendConnection(2, 0));
    // The third send, from source 2, pushed out the one from source 0, since both are even. Source
    // 1 is odd and keeps its send.
    EXPECT_EQ(sendDestinations(m), (std::vector<int>{-1, 1, 0, -1}));

    EXPECT_TRUE(m.toggleSendConnection(1, 1));
    // Like toggleEnabling, this aims at the destination with the source's own number, and
    // destination 3 is outside the two that exist. The call fails and the table stays as the
    // toggle before it left it.
    EXPECT_FALSE(m.toggleSendEnabling(3));
    EXPECT_EQ(sendDestinations(m), (std::vector<int>{-1, -1, 0, -1}));
    EXPECT_FALSE(m.addSendConnection(0, 2));
    EXPECT_FALSE(m.isSourceConnected(4));
}

// Lowering the destination count hides stored routes instead of erasing them, so an owner can
// shrink and grow again without losing its routing.
TEST(RoutingMatrix, ReadersFilterDestinationsBeyondTheCount)
{
    CountingOwner owner;
    auto& m = owner.getMatrix();
    m.setNumDestinationChannels(8);
    ASSERT_TRUE(m.addConnection(1, 5));
    ASSERT_TRUE(m.addSendConnection(0, 6));

    m.setNumDestinationChannels(2);
    EXPECT_EQ(m.getConnectedDestination(1), -1);
    EXPECT_EQ(m.getSendDestination(0), -1);
    // Looks at the stored value rather than the filtered one, so the hidden route 1 -> 5 still
    // counts.
    EXPECT_TRUE(m.isSourceConnected(1));

    m.setNumDestinationChannels(8);
    EXPECT_EQ(m.getConnectedDestination(1), 5);
    EXPECT_EQ(m.getSendDestination(0), 6);

    // Source numbers outside the range give -1 on both ends, so callers may probe without checking
    // first.
    EXPECT_EQ(m.getConnectedDestination(-1), -1);
    EXPECT_EQ(m.getConnectedDestination(2), -1);
}

//==============================================================================
struct CountCase
{
    int requested;
    int expected;
    bool notified;
    int start = 2;
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << "count " << c.start << " -> " << c.requested;
}

class RoutingMatrixCounts : public ::testing::TestWithParam<CountCase>
{
};

// Requests are limited to 1..16 before they are compared with the current count. From 2, a request
// of 17 becomes 16 and is announced; from 16, a request of 20 also becomes 16, which is no change,
// so no callback comes.
TEST_P(RoutingMatrixCounts, AreLimitedToOneToSixteen)
{
    const auto& c = GetParam();

    CountingOwner owner;
    auto& m = owner.getMatrix();
    // Set without notification, so that the counters below see just the requested change.
    m.setNumSourceChannels(c.start, juce::dontSendNotification);
    m.setNumDestinationChannels(c.start, juce::dontSendNotification);

    m.setNumSourceChannels(c.requested);
    m.setNumDestinationChannels(c.requested);

    EXPECT_EQ(m.getNumSourceChannels(), c.expected);
    EXPECT_EQ(m.getNumDestinationChannels(), c.expected);
    EXPECT_EQ(owner.sourceChanges, c.notified ? 1 : 0);
    EXPECT_EQ(owner.destinationChanges, c.notified ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoutingMatrixCounts,
                         ::testing::Values(CountCase{0, 1, true}, CountCase{-4, 1, true}, CountCase{1, 1, true},
                                           CountCase{2, 2, false}, CountCase{7, 7, true}, CountCase{16, 16, true},
                                           CountCase{17, 16, true}, CountCase{1000, 16, true}, CountCase{0, 1, true, 1},
                                           CountCase{1, 1, false, 1}, CountCase{16, 16, false, 16},
                                           CountCase{20, 16, false, 16}));

TEST(RoutingMatrix, CountChangesWithoutNotificationOnlyRecompute)
{
    CountingOwner owner;
    auto& m = owner.getMatrix();

    // The owner is not told, but the matrix must still bring its stereo pair up to date, or the
    // right side would go on naming source 1.
    m.setNumSourceChannels(1, juce::dontSendNotification);
    EXPECT_EQ(owner.sourceChanges, 0);
    EXPECT_EQ(m.getNumSourceChannels(), 1);

    // The second source is out of range now.
    EXPECT_EQ(destinations(m), (std::vector<int>{0}));
    expectStereo(owner, {0, 0, -1, -1});
    EXPECT_FALSE(m.addConnection(1, 1));
}

//==============================================================================
struct PresetCase
{
    int presetId;
    std::vector<int> expected;
};

void PrintTo(const PresetCase& c, std::ostream* os)
{
    *os << "preset " << c.presetId;
}

class RoutingMatrixPresets : public ::testing::TestWithParam<PresetCase>
{
};

// A preset replaces the whole connection table. AllChannelsToStereo sends even sources to 0 and
// odd ones to 1, so source 5 goes to 1. An unknown id still clears and then connects nothing.
TEST_P(RoutingMatrixPresets, ClearThenConnect)
{
    const auto& c = GetParam();

    CountingOwner owner;
    auto& m = owner.getMatrix();
    m.setNumSourceChannels(6);
    m.setNumDestinationChannels(6);
    // A route that none of the presets contains, so anything left over from before the load would
    // show at source 5.
    ASSERT_TRUE(m.addConnection(5, 2));

    m.loadPreset(c.presetId);
    EXPECT_EQ(destinations(m), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoutingMatrixPresets,
                         ::testing::Values(PresetCase{Matrix::AllChannels, {0, 1, 2, 3, 4, 5}},
                                           PresetCase{Matrix::FirstStereo, {0, 1, -1, -1, -1, -1}},
                                           PresetCase{Matrix::SecondStereo, {-1, -1, 2, 3, -1, -1}},
                                           PresetCase{Matrix::ThirdStereo, {-1, -1, -1, -1, 4, 5}},
                                           PresetCase{Matrix::AllChannelsToStereo, {0, 1, 0, 1, 0, 1}},
                                           PresetCase{12345, {-1, -1, -1, -1, -1, -1}}));

TEST(RoutingMatrix, ResetAndClear)
{
    CountingOwner owner;
    auto& m = owner.getMatrix();
    m.setNumSourceChannels(4);
    m.setNumDestinationChannels(4);
    m.setChannelLimit(2);
    m.loadPreset(Matrix::AllChannels);
    ASSERT_TRUE(m.addSendConnection(3, 3));

    // Clearing is not held back by the stereo limit, unlike single removals, and it empties the
    // sends too: source 3 had the send 3 -> 3 and no longer counts as connected.
    m.clearAllConnections();
    EXPECT_EQ(destinations(m), (std::vector<int>{-1, -1, -1, -1}));
    EXPECT_FALSE(m.isSourceConnected(3));

    m.addSendConnection(2, 2);
    // Restores the straight pair and drops the sends, but keeps the source count at four, as the
    // length of the lists below shows.
    m.resetToDefault();
    EXPECT_EQ(destinations(m), (std::vector<int>{0, 1, -1, -1}));
    EXPECT_EQ(sendDestinations(m), (std::vector<int>{-1, -1, -1, -1}));

    // Clearing from a script: reset, then remove both default connections.
    // The stereo limit keeps its pair.
    m.removeConnection(0, 0);
    // Both removals are refused, since each would leave fewer than two connected sources.
    m.removeConnection(1, 1);
    EXPECT_EQ(destinations(m), (std::vector<int>{0, 1, -1, -1}));
}

//==============================================================================
TEST(RoutingMatrix, SavesOnlyTheSourceChannels)
{
    CountingOwner owner;
    auto& m = owner.getMatrix();

    auto v = m.saveToValueTree();
    EXPECT_TRUE(v.hasType("RoutingMatrix"));
    // One property for the source count plus a connection and a send for each of the two sources:
    // 1 + 2 * 2 = 5. The destination count is not stored.
    ASSERT_EQ(v.getNumProperties(), 5);

    const std::vector<std::pair<const char*, int>> expected = {
        {"NumSourceChannels", 2}, {"Channel0", 0}, {"Send0", -1}, {"Channel1", 1}, {"Send1", -1}};

    for (int i = 0; i < (int)expected.size(); ++i)
    {
        // Compares by position, so the order of the properties is fixed here along with their
        // names.
        EXPECT_EQ(v.getPropertyName(i).toString(), expected[(size_t)i].first);
        EXPECT_EQ((int)v.getProperty(expected[(size_t)i].first), expected[(size_t)i].second);
    }

    EXPECT_EQ(v.getNumChildren(), 0);
}

TEST(RoutingMatrix, RestoresWhatItSaved)
{
    CountingOwner a;
    auto& m = a.getMatrix();
    // Has to come before the send to 9 and the connection to 12, which would fail with two
    // destinations.
    m.setNumDestinationChannels(16);
    m.setNumSourceChannels(16);
    m.loadPreset(Matrix::AllChannelsToStereo);
    m.removeConnection(7, 1);
    m.addSendConnection(3, 9);
    m.addSendConnection(15, 15);

    // Stored values beyond the destination count survive a round trip.
    m.addConnection(6, 12);
    m.setNumDestinationChannels(4);

    // Source 6 now reads as -1 here, because 12 lies beyond the four destinations, but the tree
    // carries the stored 12.
    const auto saved = m.saveToValueTree();

    // Through the binary form hosts store.
    juce::MemoryOutputStream out;
    saved.writeToStream(out);
    const auto reread = juce::ValueTree::readFromData(out.getData(), out.getDataSize());

    CountingOwner b;
    // The tree holds no destination count, so the receiving matrix must be widened itself;
    // otherwise the routes to 12 and 9 would be restored but read as -1.
    b.getMatrix().setNumDestinationChannels(16);
    b.getMatrix().loadFromValueTree(reread);

    EXPECT_TRUE(b.getMatrix().saveToValueTree().isEquivalentTo(saved));
    // The source count went from 2 to 16 during the load, and the owner hears of it once, not once
    // per restored channel.
    EXPECT_EQ(b.sourceChanges, 1);
    EXPECT_EQ(destinations(b.getMatrix())[6], 12);
    EXPECT_EQ(destinations(b.getMatrix())[7], -1);
    EXPECT_EQ(sendDestinations(b.getMatrix())[3], 9);
    expectStereo(b, {0, 0, 1, 1});
}

// The tree comes from a function because copies of a ValueTree share their data; this way a test
// gets a fresh one.
struct TreeCase
{
    const char* name;
    std::function<juce::ValueTree()> makeTree;
    int expectedSources;
    std::vector<int> expectedDestinations;
    std::vector<int> expectedSends;
};

void PrintTo(const TreeCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoutingMatrixBadTrees : public ::testing::TestWithParam<TreeCase>
{
};

// Values keep their var type, so a case can store text, an array or a fraction where a channel
// number is expected.
juce::ValueTree matrixTree(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree v("RoutingMatrix");

    for (const auto& p : properties)
        v.setProperty(p.first, p.second, nullptr);

    return v;
}

// The matrix starts with three sources, the default pair and a send 2 -> 2. An ignored tree leaves
// exactly that, while an accepted one clears it first, so the two outcomes cannot be confused.
TEST_P(RoutingMatrixBadTrees, RestoreWhatTheyCan)
{
    const auto& c = GetParam();

    CountingOwner owner;
    auto& m = owner.getMatrix();
    m.setNumDestinationChannels(16);
    m.setNumSourceChannels(3);
    m.addSendConnection(2, 2);

    m.loadFromValueTree(c.makeTree());

    EXPECT_EQ(m.getNumSourceChannels(), c.expectedSources);
    EXPECT_EQ(destinations(m), c.expectedDestinations);
    EXPECT_EQ(sendDestinations(m), c.expectedSends);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoutingMatrixBadTrees,
    ::testing::Values(
        TreeCase{"OnlyChannelTwoOfFour",
                 [] {
                     // Channels without a property come back unconnected rather than with their
                     // default route.
                     return matrixTree({{"NumSourceChannels", 4}, {"Channel2", 7}});
                 },
                 4,
                 {-1, -1, 7, -1},
                 {-1, -1, -1, -1}},
        TreeCase{"OtherTypeIsIgnored",
                 [] { return juce::ValueTree("Processor").setProperty("Channel0", 5, nullptr); },
                 3,
                 {0, 1, -1},
                 {-1, -1, 2}},
        TreeCase{"InvalidTreeIsIgnored", [] { return juce::ValueTree(); }, 3, {0, 1, -1}, {-1, -1, 2}},
        TreeCase{"EmptyTreeGivesClearedStereo", [] { return matrixTree({}); }, 2, {-1, -1}, {-1, -1}},
        TreeCase{"CountsAreLimited",
                 [] {
                     // The count 900 is limited to 16, which makes Channel15 the last source that
                     // can be restored.
                     return matrixTree({{"NumSourceChannels", 900}, {"Channel15", 3}});
                 },
                 16,
                 {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3},
                 std::vector<int>(16, -1)},
        TreeCase{"ZeroSourcesGiveOne",
                 [] {
                     return matrixTree({{"NumSourceChannels", 0}, {"Channel0", 1}});
                 },
                 1,
                 {1},
                 {-1}},
        TreeCase{"TextNumbersAreRead",
                 [] {
                     // Numbers stored as text are accepted, with surrounding spaces ignored.
                     return matrixTree({{"NumSourceChannels", "3"}, {"Channel0", " 2 "}, {"Send1", "-1"}});
                 },
                 3,
                 {2, -1, -1},
                 {-1, -1, -1}},
        TreeCase{"UnreadableValuesCountAsMissing",
                 []
                 {
                     juce::var array;
                     array.append(1);
                     // An unreadable count falls back to 2 and an unreadable channel to -1. The
                     // long number is there because it does not fit into 64 bits.
                     return matrixTree({{"NumSourceChannels", "many"},
                                        {"Channel0", "left"},
                                        {"Channel1", array},
                                        {"Send0", std::numeric_limits<double>::quiet_NaN()},
                                        {"Send1", "99999999999999999999"}});
                 },
                 2,
                 {-1, -1},
                 {-1, -1}},
        TreeCase{"NegativeAndHugeValuesConnectNothing",
                 [] {
                     // The low 32 bits of 1 << 40 are zero, so a plain cast to int would turn this
                     // send into a valid route to destination 0. The range must be judged on the
                     // full value.
                     return matrixTree({{"Channel0", -7}, {"Channel1", 1.0e300}, {"Send0", (juce::int64)1 << 40}});
                 },
                 2,
                 {-1, -1},
                 {-1, -1}},
        TreeCase{"FractionsAreTruncated",
                 [] {
                     // 1.75 becomes 1 and true becomes 1, both valid destinations here.
                     return matrixTree({{"Channel0", 1.75}, {"Send1", true}});
                 },
                 2,
                 {1, -1},
                 {-1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

//==============================================================================
juce::AudioBuffer<float> bufferWithPeaks(std::initializer_list<float> peaks, int numSamples = 64)
{
    juce::AudioBuffer<float> b((int)peaks.size(), numSamples);
    b.clear();

    int channel = 0;

    for (auto p : peaks)
    {
        // Writing a sample also takes off the cleared mark that clear() sets, so the buffer is
        // really measured even where the peak is zero.
        b.setSample(channel, numSamples / 2, -p);
        ++channel;
    }

    return b;
}

TEST(RoutingMatrixMeters, MeasureOnlyListenedChannels)
{
    CountingOwner owner;
    auto& m = owner.getMatrix();
    m.setNumSourceChannels(3);
    // With both factors at 1 a meter takes the new value unsmoothed, so the expected values are
    // the peaks themselves.
    m.setMeterSmoothing(1.0f, 1.0f);

    auto input = bufferWithPeaks({0.5f, 0.25f, 0.75f});
    auto output = bufferWithPeaks({0.125f, 0.0625f, 0.0f});

    // No editor listens yet.
    m.handleDisplayValues(input, output, true);
    EXPECT_EQ(m.getGainValue(0, true), 0.0f);

    // The numbers 99 and -1 match no channel and must be skipped without harm.
    juce::Array<int> channels{0, 2, 99, -1};
    m.setMeterListeners(channels, true);
    // The call takes the array by reference and empties it, so a caller that wants to use the list
    // again must refill it.
    EXPECT_TRUE(channels.isEmpty());
    EXPECT_TRUE(m.areMetersEnabled());

    m.handleDisplayValues(input, output, true);
    EXPECT_FLOAT_EQ(m.getGainValue(0, true), 0.5f);
    // Channel 1 carries 0.25 but has no listener, so it is not measured.
    EXPECT_EQ(m.getGainValue(1, true), 0.0f);
    EXPECT_FLOAT_EQ(m.getGainValue(2, true), 0.75f);
    EXPECT_FLOAT_EQ(m.getGainValue(0, false), 0.125f);

    // Only the destination count is shown on that side.
    EXPECT_EQ(m.getGainValue(2, false), 0.0f);
    EXPECT_EQ(m.getGainValue(3, true), 0.0f);
    EXPECT_EQ(m.getGainValue(-1, true), 0.0f);

    // Without the output the destination values stay.
    m.handleDisplayValues(input, bufferWithPeaks({0.9f, 0.9f}), false);
    EXPECT_FLOAT_EQ(m.getGainValue(0, false), 0.125f);

    // The shorter buffer decides how much is measured.
    auto late = bufferWithPeaks({0.0f, 0.0f, 0.0f}, 64);
    late.setSample(0, 40, 0.8f);
    late.setSample(0, 10, 0.3f);
    // The second buffer has 32 samples, so the 0.8 at index 40 is left out and the 0.3 at index 10
    // is the peak.
    m.handleDisplayValues(late, bufferWithPeaks({0.0f}, 32), false);
    EXPECT_FLOAT_EQ(m.getGainValue(0, true), 0.3f);

    // A buffer marked clear measures nothing.
    juce::AudioBuffer<float> cleared(3, 64);
    cleared.clear();
    m.handleDisplayValues(cleared, cleared, true);
    EXPECT_EQ(m.getGainValue(0, true), 0.0f);
}

TEST(RoutingMatrixMeters, ListenerCountsNeverGoBelowZero)
{
    CountingOwner owner;
    auto& m = owner.getMatrix();

    juce::Array<int> channels{1};
    // A removal without an earlier add must not take the count to -1, or the next add would bring
    // it just to zero and leave the meters off.
    m.setMeterListeners(channels, false);
    EXPECT_FALSE(m.areMetersEnabled());

    channels = {1};
    m.setMeterListeners(channels, true);
    channels = {1};
    m.setMeterListeners(channels, true);
    channels = {1};
    m.setMeterListeners(channels, false);
    EXPECT_TRUE(m.areMetersEnabled());

    // One listener is left after two adds and one removal. Three more removals stop at zero
    // instead of reaching -2.
    channels = {1, 1, 1};
    m.setMeterListeners(channels, false);
    EXPECT_FALSE(m.areMetersEnabled());

    // One add after the counts hit zero enables again.
    channels = {1};
    m.setMeterListeners(channels, true);
    EXPECT_TRUE(m.areMetersEnabled());
}

struct SmoothingCase
{
    float attack, release, oldValue, newValue, expected;
};

void PrintTo(const SmoothingCase& c, std::ostream* os)
{
    *os << "attack " << c.attack << ", release " << c.release << ", " << c.oldValue << " -> " << c.newValue;
}

class RoutingMatrixSmoothing : public ::testing::TestWithParam<SmoothingCase>
{
};

// A rising value gives attack * new + (1 - attack) * old: 0.5 * 0.6 + 0.5 * 0.2 = 0.4. A falling
// one gives release * old + (1 - release) * new: 0.5 * 0.6 + 0.5 * 0.2 = 0.4. Both factors at 1
// switch smoothing off, so 0.5 -> 0.1 reads 0.1 rather than staying at 0.5. In the last case the
// smoothed 3.0e-5 lies just under -90 dB, about 3.16e-5, and becomes 0.
TEST_P(RoutingMatrixSmoothing, WeighsRisingAndFallingValues)
{
    const auto& c = GetParam();

    CountingOwner owner;
    auto& m = owner.getMatrix();

    // Smoothing is off for the first value, so the meter starts at exactly oldValue and not part
    // of the way from zero.
    m.setMeterSmoothing(1.0f, 1.0f);
    const float start[Matrix::NumMaxChannels] = {c.oldValue};
    m.setGainValues(start, true);

    m.setMeterSmoothing(c.attack, c.release);
    const float next[Matrix::NumMaxChannels] = {c.newValue};
    m.setGainValues(next, true);

    EXPECT_NEAR(m.getGainValue(0, true), c.expected, 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoutingMatrixSmoothing,
    ::testing::Values(SmoothingCase{1.0f, 1.0f, 0.5f, 0.1f, 0.1f}, SmoothingCase{0.5f, 0.97f, 0.2f, 0.6f, 0.4f},
                      SmoothingCase{1.0f, 0.97f, 0.2f, 0.6f, 0.6f}, SmoothingCase{1.0f, 0.5f, 0.6f, 0.2f, 0.4f},
                      SmoothingCase{1.0f, 0.97f, 1.0f, 0.0f, 0.97f}, SmoothingCase{1.0f, 0.0f, 1.0f, 0.25f, 0.25f},
                      // Clamped to 0..1.
                      SmoothingCase{7.0f, -3.0f, 0.5f, 0.25f, 0.25f},
                      // Below -90 dB reads as silence.
                      SmoothingCase{1.0f, 0.5f, 4.0e-5f, 2.0e-5f, 0.0f}));

TEST(RoutingMatrixMeters, ResetZeroesTheMeters)
{
    CountingOwner owner;
    auto& m = owner.getMatrix();
    m.setMeterSmoothing(1.0f, 1.0f);

    const float values[Matrix::NumMaxChannels] = {0.5f, 0.5f};
    m.setGainValues(values, true);
    m.setGainValues(values, false);

    m.resetToDefault();
    EXPECT_EQ(m.getGainValue(0, true), 0.0f);
    EXPECT_EQ(m.getGainValue(1, false), 0.0f);
}

//==============================================================================
struct ChangeCounter : public SafeChangeListener
{
    void changeListenerCallback(SafeChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

TEST(RoutingMatrix, EditorsHearOfEditsLaterOnTheMessageThread)
{
    CountingOwner owner;
    auto& m = owner.getMatrix();

    ChangeCounter listener;
    m.addChangeListener(&listener);

    m.addConnection(0, 1);
    m.removeConnection(1, 1);
    // The edits ran on this thread, yet nothing arrives until the message loop runs.
    EXPECT_EQ(listener.calls, 0);

    EXPECT_TRUE(test::runMessageLoopUntil([&] { return listener.calls > 0; }));
    // Gives a second callback time to arrive, so the count of one shows that the two edits were
    // merged into a single message.
    test::runMessageLoopFor(50);
    EXPECT_EQ(listener.calls, 1);

    // The listener is destroyed before the owner, as it was declared later, so it is taken off the
    // matrix first.
    m.removeChangeListener(&listener);
}

TEST(RoutingMatrix, RenderingReadsWhileAnotherThreadEdits)
{
    CountingOwner owner;
    auto& m = owner.getMatrix();
    m.setNumSourceChannels(4);
    m.setNumDestinationChannels(4);
    m.setMeterSmoothing(0.5f, 0.9f);

    juce::Array<int> channels{0, 1, 2, 3};
    m.setMeterListeners(channels, true);

    std::atomic<bool> stop{false};
    std::atomic<int> badReads{0};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]
        {
            auto buffer = bufferWithPeaks({0.5f, 0.5f, 0.5f, 0.5f});

            while (!stop.load())
            {
                for (int i = 0; i < 4; ++i)
                {
                    // The destination count stays at four while the thread runs, so anything
                    // outside -1..3 is a bad read, whichever edit it overlapped.
                    const auto d = m.getConnectedDestination(i);

                    if (d < -1 || d >= 4)
                        ++badReads;
                }

                m.handleDisplayValues(buffer, buffer, true);
                ++blocks;
            }
        });

    for (int i = 0; i < 2000; ++i)
    {
        // Walks through the sixteen source and destination pairs in sixteen passes: i = 6 gives
        // source 2 and destination 1. The preset that follows rewrites the whole table, so the
        // reader meets both small and large edits.
        m.toggleConnection(i % 4, (i / 4) % 4);
        m.loadPreset(i % 2 == 0 ? (int)Matrix::AllChannels : (int)Matrix::AllChannelsToStereo);
    }

    // Keep editing until the reader has certainly overlapped some edits.
    while (blocks.load() < 100)
        m.toggleEnabling(0);

    stop = true;
    // The thread uses the matrix and the atomics by reference, so it must have ended before they
    // go out of scope.
    audio.join();

    EXPECT_EQ(badReads.load(), 0);
    EXPECT_GT(m.getGainValue(0, true), 0.0f);
}

//==============================================================================
// A module that routes its channels, and a controller whose master chain can
// be any module.

struct RoutedModule : public Processor, public RoutableProcessor
{
    RoutedModule(MainController* mc, const juce::String& id) : Processor(mc, id, 1) {}

    juce::Identifier getType() const override { return "RoutedModule"; }
    float getAttribute(int) const override { return 0.0f; }
    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }
    int getNumChildren() const override { return 0; }
    juce::String getDescription() const override { return "routes"; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}

    void numSourceChannelsChanged() override {}
    void numDestinationChannelsChanged() override {}
};

TEST(RoutingMatrixOfModule, NamesFollowOwnerAndTarget)
{
    MainController mc;
    RoutedModule module(&mc, "Sampler1");
    auto& m = module.getMatrix();

    EXPECT_EQ(m.getSourceName(), "Sampler1");
    EXPECT_EQ(m.getDestinationName(), "Runa Output");

    {
        RoutedModule container(&mc, "Container");
        m.setTargetProcessor(&container);
        EXPECT_EQ(m.getDestinationName(), "Container");
    }

    // The target is held weakly.
    EXPECT_EQ(m.getDestinationName(), "Runa Output");

    RoutedModule other(&mc, "Other");
    m.setNumSourceChannels(4);
    m.loadPreset(RoutableProcessor::MatrixData::AllChannelsToStereo);
    // Changing the owner also resets the routing: {0, 1, 0, 1} from the preset becomes {0, 1, -1,
    // -1}, with the four sources kept.
    m.setOwnerProcessor(&other);
    EXPECT_EQ(m.getSourceName(), "Other");
    EXPECT_EQ(destinations(m), (std::vector<int>{0, 1, -1, -1}));

    // Null returns the matrix to the module it is part of.
    m.setOwnerProcessor(nullptr);
    EXPECT_EQ(m.getSourceName(), "Sampler1");
}

struct MasterOutputCase
{
    const char* name;
    bool isMasterChain;
    bool send;
    int destination;
    bool expected;
};

void PrintTo(const MasterOutputCase& c, std::ostream* os)
{
    *os << c.name;
}

class RoutingMatrixMasterOutputs : public ::testing::TestWithParam<MasterOutputCase>
{
};

TEST_P(RoutingMatrixMasterOutputs, OnlyTheMasterChainReachesBothHostOutputs)
{
    const auto& c = GetParam();

    test::MasterChainController mc;
    RoutedModule other(&mc, "Other");

    auto& m = c.isMasterChain ? mc.getChain().getMatrix() : other.getMatrix();
    // With one destination, output 1 lies just past the count, so accepting it can come only from
    // the special rule for the master chain.
    m.setNumDestinationChannels(1);
    // The default route 0 -> 0 has to go, because adding an existing connection changes nothing
    // and returns false, which would spoil the OwnOutput case.
    m.clearAllConnections();

    const auto result = c.send ? m.addSendConnection(0, c.destination) : m.addConnection(0, c.destination);
    EXPECT_EQ(result, c.expected);
}

// The exception covers output 1 for connections alone: output 2 is refused even on the master
// chain, and so is a send to output 1.
INSTANTIATE_TEST_SUITE_P(Cases, RoutingMatrixMasterOutputs,
                         ::testing::Values(MasterOutputCase{"MasterSecondOutput", true, false, 1, true},
                                           MasterOutputCase{"MasterThirdOutput", true, false, 2, false},
                                           MasterOutputCase{"MasterSend", true, true, 1, false},
                                           MasterOutputCase{"OtherModule", false, false, 1, false},
                                           MasterOutputCase{"OwnOutput", false, false, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RoutingMatrixOfModule, WithoutMasterChainNoExtraOutputs)
{
    MainController mc;
    // The id alone does not make a module the master chain, so the ordinary range check applies
    // and output 1 is refused.
    RoutedModule chain(&mc, "Master Chain");
    chain.getMatrix().setNumDestinationChannels(1);
    EXPECT_FALSE(chain.getMatrix().addConnection(0, 1));
}

} // namespace
} // namespace runa
