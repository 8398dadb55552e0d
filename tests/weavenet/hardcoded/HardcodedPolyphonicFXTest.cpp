/*
 * Tests HardcodedPolyphonicFX by driving one effect that holds the "test_poly" node and comparing
 * what reaches that node with the voices the effect lists. The fixture builds a new effect for
 * each test, and the tests then start voices, send events or render blocks. They observe the
 * result through the effect's own getters, the node's specs and the shared NodeLog. Because the
 * log collects everything since its last clear, the tests clear it between setting up and acting
 * wherever earlier entries would distort a check.
 */
#include "weavenet/hardcoded/HardcodedPolyphonicFX.h"
#include "tests/weavenet/hardcoded/HardcodedTestFixture.h"

#include <set>

namespace runa
{
namespace test
{

namespace
{
struct PolyNodeAccess : public HardcodedSwappableEffect
{
    // The member pointer is named through the derived struct, which satisfies protected access,
    // yet its type belongs to the base class, so it can be applied to any effect passed in. The
    // returned pointer doesn't own the node.
    static weavenet::OpaqueNode* get(HardcodedSwappableEffect& e) { return (e.*(&PolyNodeAccess::opaqueNode)).get(); }
};
} // namespace

class HardcodedPolyTest : public HardcodedTest
{
protected:
    void SetUp() override
    {
        // Must come first, as the effect below is built from the inherited mc.
        HardcodedTest::SetUp();
        poly = std::make_unique<HardcodedPolyphonicFX>(mc.get(), "poly", 8);
        // A fatal failure here makes GoogleTest skip the test body, so node() is not called on an
        // effect that failed to load its network.
        ASSERT_TRUE(poly->setEffect("test_poly", false));
        poly->prepareToPlay(SampleRate, BlockSize);
    }

    void TearDown() override
    {
        // The effect was given a raw pointer from mc, so it is destroyed before the base fixture
        // tears down.
        poly = nullptr;
        HardcodedTest::TearDown();
    }

    PolyNode& node() { return getNodeObject<PolyNode>(*PolyNodeAccess::get(*poly)); }

    static RunaEvent makeEvent(RunaEvent::Type t, int channel, int number, int value, int eventId)
    {
        // The event takes number and value before channel, unlike this helper's parameter order.
        // Each is narrowed to 8 bits, while the id below keeps 16, enough for the id 299 used
        // later.
        RunaEvent e(t, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value),
                    static_cast<std::uint8_t>(channel));
        e.setEventId(static_cast<std::uint16_t>(eventId));
        return e;
    }

    /** Starts voices 0 (channel 1, id 10), 1 (channel 3, id 11) and 2
        (channel 3, id 12). */
    void startThreeVoices()
    {
        poly->startVoice(0, makeEvent(RunaEvent::Type::NoteOn, 1, 60, 127, 10));
        poly->startVoice(1, makeEvent(RunaEvent::Type::NoteOn, 3, 62, 127, 11));
        poly->startVoice(2, makeEvent(RunaEvent::Type::NoteOn, 3, 64, 127, 12));
        // Drops the three note-ons, so that eventVoices() counts just the event a test sends next.
        NodeLog::get().clear();
    }

    /** The voices of the node's events since the last clear. */
    static std::multiset<int> eventVoices()
    {
        // A multiset ignores delivery order but keeps duplicates: an event delivered twice to
        // voice 1 gives {1, 1} and fails against {1}.
        std::multiset<int> voices;

        for (const auto& e : NodeLog::get().getEvents())
            voices.insert(e.voice);

        return voices;
    }

    std::unique_ptr<HardcodedPolyphonicFX> poly;
};

//==============================================================================
TEST_F(HardcodedPolyTest, PreparesThePolyphonicNodeWithAtMost1024Samples)
{
    EXPECT_TRUE(PolyNodeAccess::get(*poly)->isPoly) << "the factory's poly creator";

    poly->prepareToPlay(SampleRate, 2048);
    EXPECT_EQ(poly->getBlockSize(), 1024);
    EXPECT_EQ(node().specs.blockSize, 1024);

    auto* h = node().specs.polyHandler;
    // Fatal on mismatch, because h is dereferenced next; a null handler would stop here.
    ASSERT_EQ(h, &poly->getPolyHandler());
    EXPECT_TRUE(h->isEnabled());
    EXPECT_EQ(h->getVoiceResetter(), static_cast<kolt::Types::VoiceResetter*>(poly.get()));
}

TEST_F(HardcodedPolyTest, StartVoiceResetsTheVoiceAndHandsItTheNoteOn)
{
    NodeLog::get().clear();
    const auto noteOn = makeEvent(RunaEvent::Type::NoteOn, 1, 60, 64, 7);
    poly->startVoice(3, noteOn);

    EXPECT_TRUE(poly->isVoiceListed(3));
    EXPECT_EQ(poly->getNumActiveVoices(), 1);
    EXPECT_EQ(NodeLog::get().lastStartingVoice.load(), 3) << "the node's reset sees the starting voice";
    // The starting voice and the handler's voice index are set just for the duration of the call;
    // -1 means no voice.
    EXPECT_EQ(poly->getStartingVoice(), -1);
    EXPECT_EQ(poly->getPolyHandler().getRawVoiceIndex(), -1);

    const auto events = NodeLog::get().getEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].voice, 3);
    EXPECT_EQ(events[0].e.getEventId(), 7);
}

// Note-ons come through startVoice(); the node of the test ends a voice on its
// note-off, so these also show that ending voices while an event is handed out
// reaches every addressed voice.
TEST_F(HardcodedPolyTest, EventsReachTheVoicesTheyAddress)
{
    struct Case
    {
        const char* name;
        RunaEvent e;
        std::multiset<int> voices;
    };

    // Note-offs match by event id: id 11 reaches voice 1 but not voice 2 on the same channel, and
    // id 99 reaches none although channel 3 and note 62 fit voice 1. Controller, pitch bend and
    // aftertouch match by channel. All-notes-off and program change are sent on channel 1 and
    // still reach the voices on channel 3.
    const Case cases[] = {
        {"note-off of id 11", makeEvent(RunaEvent::Type::NoteOff, 3, 62, 0, 11), {1}},
        {"note-off of an unknown id", makeEvent(RunaEvent::Type::NoteOff, 3, 62, 0, 99), {}},
        {"controller on channel 3", makeEvent(RunaEvent::Type::Controller, 3, 1, 64, 0), {1, 2}},
        {"pitch bend on channel 1", makeEvent(RunaEvent::Type::PitchBend, 1, 0, 64, 0), {0}},
        {"aftertouch on channel 2", makeEvent(RunaEvent::Type::Aftertouch, 2, 60, 64, 0), {}},
        {"all notes off", makeEvent(RunaEvent::Type::AllNotesOff, 1, 0, 0, 0), {0, 1, 2}},
        {"program change", makeEvent(RunaEvent::Type::ProgramChange, 1, 5, 0, 0), {0, 1, 2}},
    };

    for (const auto& c : cases)
    {
        // The cases share one effect, and a controller, for example, leaves its voices listed, so
        // the list is emptied before the voices start again.
        poly->onVoiceReset(true, -1);
        startThreeVoices();

        auto e = c.e;
        poly->handleEvent(e);
        EXPECT_EQ(eventVoices(), c.voices) << c.name;
    }

    // all-notes-off arrives at each voice as a note-off with velocity 0
    poly->onVoiceReset(true, -1);
    startThreeVoices();
    auto allOff = makeEvent(RunaEvent::Type::AllNotesOff, 1, 0, 0, 0);
    poly->handleEvent(allOff);

    for (const auto& e : NodeLog::get().getEvents())
    {
        EXPECT_TRUE(e.e.isNoteOff());
        EXPECT_EQ(e.e.getVelocity(), 0);
    }

    EXPECT_EQ(poly->getNumActiveVoices(), 0) << "the node ended them all";
}

TEST_F(HardcodedPolyTest, EventsWithoutListedVoices)
{
    auto controller = makeEvent(RunaEvent::Type::Controller, 1, 1, 64, 0);
    poly->handleEvent(controller);
    EXPECT_EQ(eventVoices(), std::multiset<int>({-1})) << "sent once without a voice";

    // Without this, the controller logged above would fail the emptiness check.
    NodeLog::get().clear();
    auto program = makeEvent(RunaEvent::Type::ProgramChange, 1, 5, 0, 0);
    poly->handleEvent(program);
    EXPECT_TRUE(NodeLog::get().getEvents().empty()) << "dropped";
}

TEST_F(HardcodedPolyTest, VoicesLeaveTheListThroughTheNodeAndResets)
{
    startThreeVoices();

    auto noteOff = makeEvent(RunaEvent::Type::NoteOff, 1, 60, 0, 10);
    poly->handleEvent(noteOff);
    EXPECT_FALSE(poly->isVoiceListed(0));
    EXPECT_EQ(poly->getNumActiveVoices(), 2);

    // Removes a single voice without a note-off; voice 1 must stay listed.
    poly->reset(2);
    EXPECT_FALSE(poly->isVoiceListed(2));
    EXPECT_TRUE(poly->isVoiceListed(1));

    poly->onVoiceReset(true, -1);
    EXPECT_EQ(poly->getNumActiveVoices(), 0);
    EXPECT_TRUE(poly->isVoiceResetActive()) << "the node has a tail";
}

TEST_F(HardcodedPolyTest, ListHoldsAtMost255Voices)
{
    // Voice index and event id are equal here. Voices 0 to 254 fill the list, and the remaining 45
    // starts find no room.
    for (int i = 0; i < 300; ++i)
        poly->startVoice(i, makeEvent(RunaEvent::Type::NoteOn, 1, 60, 100, i));

    EXPECT_EQ(poly->getNumActiveVoices(), 255);
    EXPECT_TRUE(poly->isVoiceListed(254));
    EXPECT_FALSE(poly->isVoiceListed(255));
    EXPECT_FALSE(poly->isVoiceListed(299)) << "written to the last entry, never listed";

    NodeLog::get().clear();
    // Id 299 belongs to the last voice started, so an empty log shows that events don't reach a
    // voice outside the list.
    auto noteOff = makeEvent(RunaEvent::Type::NoteOff, 1, 60, 0, 299);
    poly->handleEvent(noteOff);
    EXPECT_TRUE(NodeLog::get().getEvents().empty());
}

TEST_F(HardcodedPolyTest, RenderVoiceProcessesTheWholeRangeForThatVoice)
{
    poly->startVoice(2, makeEvent(RunaEvent::Type::NoteOn, 1, 60, 127, 5));
    NodeLog::get().clear();

    auto b = makeBuffer(0.5f);
    poly->renderVoice(2, b, 0, BlockSize);
    EXPECT_EQ(NodeLog::get().numProcessCalls.load(), 1) << "no 64-sample pieces";
    EXPECT_TRUE(channelEquals(b, 0, 0.5f)) << "velocity 127";
    EXPECT_TRUE(poly->isTailActive());
    EXPECT_EQ(poly->getPolyHandler().getRawVoiceIndex(), -1);

    // a voice the node never started has gain 0; an unlisted voice is not active
    auto other = makeBuffer(0.5f);
    // Voice 5 was never started. The tail state follows the voice rendered last, so it turns from
    // true after voice 2 to false here.
    poly->renderVoice(5, other, 0, BlockSize);
    EXPECT_TRUE(channelEquals(other, 0, 0.0f));
    EXPECT_FALSE(poly->isTailActive());
}

TEST_F(HardcodedPolyTest, StateKeepsTheRoutingMatrix)
{
    const auto saved = poly->saveToValueTree();
    EXPECT_EQ(saved.getProperty("Type").toString(), "HardcodedPolyphonicFX");
    EXPECT_EQ(saved.getProperty("Network").toString(), "test_poly");
    EXPECT_TRUE(saved.getChildWithName("RoutingMatrix").isValid());

    // A second instance loads the saved tree and saves it again; isEquivalentTo() compares
    // contents, where == on two trees would compare identity.
    HardcodedPolyphonicFX other(mc.get(), "poly", 8);
    other.loadFromValueTree(saved);
    EXPECT_EQ(other.getCurrentEffectId(), "test_poly");
    EXPECT_TRUE(other.saveToValueTree().isEquivalentTo(saved));
}

} // namespace test
} // namespace runa
