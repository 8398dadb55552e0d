/*
 * Exercises the base behaviour of a module: its ID, parameters, editor states, bypass, parent
 * links and deletion, along with the listeners and deferred calls that watch it. Small logging
 * listeners record what they are told, and the tests compare these logs with the exact calls
 * expected. Asynchronous messages arrive only while runUntil or runFor lets time pass, so a test
 * that expects silence has to wait as well. Clearing the fixture's modules destroys everything
 * created with make, which is how the tests reach the state after a deletion.
 */
#include "tests/modules/core/TestModules.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using test::ModuleTest;
using test::TestChain;
using test::TestProcessor;

using DT = dispatch::DispatchType;

struct BypassLog : public Processor::BypassListener
{
    // Registers with the root dispatcher rather than with one module; the module is chosen later
    // by addBypassListener.
    explicit BypassLog(MainController& mc) : BypassListener(mc.getRootDispatcher()) {}

    void bypassStateChanged(Processor* p, bool b) override { calls.push_back({p, b}); }

    std::vector<std::pair<Processor*, bool>> calls;
};

struct AttributeLog : public Processor::AttributeListener
{
    explicit AttributeLog(Processor* p) : AttributeListener(p) {}

    void onAttributeUpdate(Processor* p, std::uint16_t index) override { calls.push_back({p, index}); }

    // Stores the 16-bit index as int, so that it can be compared with plain integer lists.
    std::vector<std::pair<Processor*, int>> calls;
};

struct OtherLog : public Processor::OtherListener
{
    // Being constructed is enough to listen; no separate add call follows. Filter 0 receives every
    // delivered type, while another value such as 3 receives just that type.
    OtherLog(Processor* p, std::uint8_t filter) : OtherListener(p, filter) {}

    void otherChange(Processor* p) override { calls.push_back(p); }

    std::vector<Processor*> calls;
};

struct DeleteLog : public Processor::DeleteListener
{
    // Several listeners can share one log, which then shows the order in which they were told. The
    // log is not owned and must outlive them; refreshes are kept per listener.
    DeleteLog(std::vector<int>* l, int i) : log(l), id(i) {}

    void onProcessorDeleted(Processor*) override { log->push_back(id); }
    void refreshChildEditors(bool forced) override { refreshes.push_back(forced); }

    std::vector<int>* log;
    int id;
    std::vector<bool> refreshes;
};

using ProcessorTest = ModuleTest;

TEST_F(ProcessorTest, NewModuleStartsUnpreparedActiveAndAtZero)
{
    auto* p = make<TestProcessor>("Module");

    // Both values read -1 until prepareToPlay has been called, so code that uses them earlier has
    // to allow for it.
    EXPECT_EQ(p->getSampleRate(), -1.0);
    EXPECT_EQ(p->getBlockSize(), -1);
    EXPECT_FALSE(p->isBypassed());
    EXPECT_FALSE(p->isLive());
    EXPECT_FALSE(p->isPendingDelete());
    EXPECT_FALSE(p->isOnAir(false)) << "never added: no parent";
    EXPECT_EQ(p->getParentProcessor(false), nullptr);
    EXPECT_EQ(p->getVoiceCount(), 1);

    const auto v = p->getDisplayValues();
    EXPECT_EQ(v.inL + v.outL + v.inR + v.outR, 0.0f);

    EXPECT_FALSE(p->getEditorState(Processor::Folded));
    EXPECT_TRUE(p->getEditorState(Processor::BodyShown));
    EXPECT_TRUE(p->getEditorState(Processor::Visible));
    EXPECT_FALSE(p->getEditorState(Processor::Solo));

    EXPECT_EQ(p->getName(), "TestProcessor");
    EXPECT_EQ(p->getColour(), juce::Colour(0xff808080));
    EXPECT_EQ(p->getNumAttributes(), 3);
    EXPECT_EQ(p->getNumAttributes(), p->getNumParameters());

    p->prepareToPlay(48000.0, 256);
    EXPECT_EQ(p->getSampleRate(), 48000.0);
    EXPECT_EQ(p->getBlockSize(), 256);
}

TEST_F(ProcessorTest, IdentifierFormOnlyForValidIds)
{
    struct Case
    {
        const char* id;
        bool valid;
    };

    // Letters, digits and the signs _ - : # @ $ % are accepted, and a leading digit is fine. A
    // space, a dot or a letter outside ASCII leaves the module without an identifier, though its
    // ID is kept as given.
    const Case cases[] = {{"Gain Modulation", false},
                          {"GainModulation", true},
                          {"a_b-c:d#e@f$g%h", true},
                          {"", false},
                          {"ümlaut", false},
                          {"x.y", false},
                          {"7", true}};

    for (const auto& c : cases)
    {
        // Converts explicitly because one of the names is not ASCII, which juce::String's plain
        // const char* constructor does not accept.
        auto* p = make<TestProcessor>(juce::String::fromUTF8(c.id));
        EXPECT_EQ(p->getId(), juce::String::fromUTF8(c.id));
        EXPECT_EQ(p->getIDAsIdentifier().isValid(), c.valid) << c.id;

        if (c.valid)
        {
            EXPECT_EQ(p->getIDAsIdentifier().toString(), juce::String::fromUTF8(c.id));
        }
    }

    auto* p = make<TestProcessor>("First");
    // The space makes the identifier invalid, which shows that the one from First is not left
    // behind. The dispatcher's ID is a further copy and has to follow each rename.
    p->setId("Second One");
    EXPECT_EQ(p->getId(), "Second One");
    EXPECT_FALSE(p->getIDAsIdentifier().isValid());
    EXPECT_EQ(p->getDispatcher().getDispatchId().toString(), "Second One");
    p->setId("Third");
    EXPECT_EQ(p->getIDAsIdentifier().toString(), "Third");
    EXPECT_EQ(p->getDispatcher().getDispatchId().toString(), "Third");
}

TEST_F(ProcessorTest, ParameterLookupsOutsideTheListAreEmpty)
{
    auto* p = make<TestProcessor>("Module", 3);

    EXPECT_EQ(p->getParameterId(1).toString(), "P1");
    // With three parameters the valid indexes are 0 to 2, so 3 and -1 are the nearest ones
    // outside.
    EXPECT_FALSE(p->getParameterId(3).isValid());
    EXPECT_FALSE(p->getParameterId(-1).isValid());
    EXPECT_EQ(p->getParameterIndex("P2"), 2);
    EXPECT_EQ(p->getParameterIndex("Nope"), -1);
    EXPECT_FALSE(p->getEditorStateId(99).isValid());

    // fewer descriptions than identifiers: none is used
    p->addDescription("first");
    // Two descriptions for three parameters: even indexes 0 and 1, which have a text, read as a
    // dash until the numbers match. The loop runs from -1 to 3 to cover both ends.
    p->addDescription("second");

    for (int i = -1; i < 4; ++i)
        EXPECT_EQ(p->getParameterDescription(i), "-") << i;

    p->addDescription("third");
    EXPECT_EQ(p->getParameterDescription(2), "third");
    EXPECT_EQ(p->getParameterDescription(3), "-");
}

TEST_F(ProcessorTest, BypassChangesZeroDisplayValuesAndReachListeners)
{
    auto* p = make<TestProcessor>("Module");
    BypassLog sync(*mc), async(*mc);
    p->addBypassListener(&sync, DT::sendNotificationSync);
    p->addBypassListener(&async, DT::sendNotificationAsync);

    p->setAllDisplayValues(0.7f);
    // A new module is not bypassed, so this is no change and must neither notify nor clear the 0.7
    // set above.
    p->setBypassed(false, DT::sendNotificationSync);
    EXPECT_TRUE(sync.calls.empty()) << "same value sends nothing";
    EXPECT_EQ(p->getOutputValue(), 0.7f) << "same value keeps the meters";

    p->setBypassed(true, DT::sendNotificationSync);
    // Already there when setBypassed returns; the asynchronous listener needs the wait below.
    ASSERT_EQ(sync.calls.size(), 1u);
    EXPECT_EQ(sync.calls[0], std::make_pair(static_cast<Processor*>(p), true));
    EXPECT_EQ(p->getOutputValue(), 0.0f);
    EXPECT_EQ(p->getDisplayValues().inR, 0.0f);

    EXPECT_TRUE(runUntil([&] { return !async.calls.empty(); }));
    EXPECT_TRUE(async.calls[0].second);

    // ignore still marks the change for the next flush
    p->setBypassed(false, DT::dontSendNotification);
    // The second asynchronous call comes from a change made with dontSendNotification, so that
    // type delays the message instead of suppressing it.
    EXPECT_TRUE(runUntil([&] { return async.calls.size() == 2; }));
    EXPECT_FALSE(async.calls[1].second);

    p->removeBypassListener(&sync);
    p->setBypassed(true, DT::sendNotificationSync);
    // The two calls are the synchronous true and the flushed false. The change just made, after
    // the listener was removed, would have been the third.
    EXPECT_EQ(sync.calls.size(), 2u) << "the ignore change was flushed to the sync listener too";
    runFor(100);
    EXPECT_EQ(sync.calls.size(), 2u);
}

TEST_F(ProcessorTest, AttributeChangesReachListenersByIndex)
{
    auto* p = make<TestProcessor>("Module", 40);
    AttributeLog l(p);
    // Attributes 2 and 35 are watched and get changed, 1 is watched but not changed yet, and 3 is
    // changed without being watched.
    const std::uint16_t watched[] = {1, 2, 35};
    p->addAttributeListener(&l, watched, 3, DT::sendNotificationAsync);

    p->setAttribute(35, 0.25f, DT::sendNotificationAsync);
    p->setAttribute(2, 0.1f, DT::sendNotificationAsync);
    p->setAttribute(3, 0.1f, DT::sendNotificationAsync);
    // Indexes 100 and -1 lie outside the 40 attributes. They still reach applyAttribute, which is
    // why five calls are counted, but no listener hears of them.
    p->setAttribute(100, 0.3f, DT::sendNotificationAsync);
    p->setAttribute(-1, 0.3f, DT::sendNotificationAsync);

    EXPECT_EQ(p->getAttribute(35), 0.25f);
    EXPECT_EQ(p->numApplied, 5) << "applyAttribute is called before any dispatch check";

    EXPECT_TRUE(runUntil([&] { return l.calls.size() >= 2; }));
    // Waits on after the expected two calls, so that an unwanted third would have time to arrive.
    runFor(100);

    std::vector<int> indexes;

    for (auto& c : l.calls)
    {
        EXPECT_EQ(c.first, p);
        indexes.push_back(c.second);
    }

    // The calls come in index order, not in the order of the changes: 35 was set first but is
    // reported last.
    EXPECT_EQ(indexes, (std::vector<int>{2, 35}));

    p->removeAttributeListener(&l);
    // Attribute 1 was in the watched list, so silence here is due to the removal.
    p->setAttribute(1, 0.0f, DT::sendNotificationSync);
    runFor(100);
    EXPECT_EQ(l.calls.size(), 2u);
}

TEST_F(ProcessorTest, ListenersOutliveTheirModule)
{
    auto* p = make<TestProcessor>("Module");
    auto a = std::make_unique<AttributeLog>(p);
    auto o = std::make_unique<OtherLog>(p, 0);
    const std::uint16_t index = 0;
    p->addAttributeListener(a.get(), &index, 1, DT::sendNotificationSync);

    // Destroys the module while both listeners still exist. Their link to it must read null by
    // then, so that the resets below do not reach into a deleted module when they unregister.
    modules.clear();
    EXPECT_EQ(a->getWatchedProcessor(), nullptr);
    EXPECT_EQ(o->getWatchedProcessor(), nullptr);
    a.reset();
    o.reset();
}

TEST_F(ProcessorTest, OtherChangeTypesAboveFourAreDropped)
{
    auto* p = make<TestProcessor>("Module");

    struct Case
    {
        int type;
        bool deliveredToAll;
        bool deliveredToFilter3;
    };

    // Types 0 to 4 arrive, and 3 is the one that also passes the filter. Larger values and -1 are
    // dropped rather than mapped to a valid type.
    const Case cases[] = {{0, true, false},  {1, true, false},  {2, true, false},  {3, true, true},   {4, true, false},
                          {5, false, false}, {7, false, false}, {9, false, false}, {-1, false, false}};

    for (const auto& c : cases)
    {
        // New listeners for each case, so every count starts at zero.
        OtherLog all(p, 0), three(p, 3);
        p->sendChangeMessage(c.type, DT::sendNotificationAsync);

        if (c.deliveredToAll)
            EXPECT_TRUE(runUntil([&] { return !all.calls.empty(); })) << c.type;
        else
            runFor(120);

        // Gives the filtered listener time to be called and would reveal a message delivered
        // twice. Dropped types have already waited 120 above, as there is no event to wait for.
        runFor(40);
        EXPECT_EQ(all.calls.size(), c.deliveredToAll ? 1u : 0u) << c.type;
        EXPECT_EQ(three.calls.size(), c.deliveredToFilter3 ? 1u : 0u) << c.type;
    }
}

TEST_F(ProcessorTest, EditorStatesByIndexAndIdentifier)
{
    auto* p = make<TestProcessor>("Module");
    const int custom = p->addEditorState("Custom");
    // Added states are numbered on from the built-in ones, so the first one gets 4.
    EXPECT_EQ(custom, 4);

    p->toggleEditorState(Processor::Folded);
    EXPECT_TRUE(p->getEditorState(Processor::Folded));
    p->toggleEditorState(Processor::Folded);
    EXPECT_FALSE(p->getEditorState(Processor::Folded));

    p->setEditorState(custom, true);
    // Setting by identifier works here without a preceding addEditorState, whereas an unknown
    // index is ignored.
    p->setEditorState("contentShown", juce::var(true));
    EXPECT_TRUE(p->getEditorState(custom));
    EXPECT_TRUE(static_cast<bool>(p->getEditorState(juce::Identifier("contentShown"))));

    // unregistered indexes change nothing
    p->setEditorState(42, true);
    EXPECT_FALSE(p->getEditorState(42));

    auto xml = p->exportEditorStates();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "EditorState");
    EXPECT_EQ(xml->getStringAttribute("Custom"), "1");

    auto* q = make<TestProcessor>("Other");
    juce::XmlElement e("EditorState");
    // Holds Folded alone. BodyShown is true on a new module, so its turning false shows that
    // states missing from the XML are cleared and not kept.
    e.setAttribute("Folded", "1");
    q->restoreEditorStates(&e);
    EXPECT_TRUE(q->getEditorState(Processor::Folded));
    EXPECT_FALSE(q->getEditorState(Processor::BodyShown)) << "all states are replaced";

    q->restoreEditorStates(nullptr);
    // Null XML leaves the states as they were, unlike an element that lacks some of them.
    EXPECT_TRUE(q->getEditorState(Processor::Folded));
}

TEST_F(ProcessorTest, TreeLinksLiveAndPendingDeleteReachTheWholeSubtree)
{
    auto* root = make<TestChain>("Root", 1);
    auto* child = dynamic_cast<TestChain*>(root->addNew("TestChain", "Child"));
    ASSERT_NE(child, nullptr);
    auto* leaf = child->addNew(TestProcessor::getClassType(), "Leaf");
    ASSERT_NE(leaf, nullptr);

    EXPECT_EQ(child->getParentProcessor(false), root);
    EXPECT_EQ(leaf->getParentProcessor(false), child);
    EXPECT_EQ(root->getFixedChain(0)->getParentProcessor(false), root);
    // With true, the search looks for a sound generator, and neither chain above the leaf is one;
    // with false, the nearest parent is returned.
    EXPECT_EQ(leaf->getParentProcessor(true), nullptr) << "no sound generator above";
    EXPECT_EQ(leaf->findParentProcessor(false), child);

    EXPECT_TRUE(leaf->isOnAir(false));
    // The leaf has a parent, which satisfies the check with false; passing true also demands that
    // the module is live.
    EXPECT_FALSE(leaf->isOnAir(true));

    root->setLive(true);
    EXPECT_TRUE(leaf->isLive());
    EXPECT_TRUE(root->getFixedChain(0)->isLive());
    EXPECT_TRUE(leaf->isOnAir(true));

    // a module added to a live chain is live
    auto* late = child->addNew(TestProcessor::getClassType(), "Late");
    EXPECT_TRUE(late->isLive());

    // re-parenting links the children again
    auto* other = make<TestChain>("Other");
    // Cuts the leaf's own link first, so the parent it reports afterwards can only have been set
    // again by the call on child.
    leaf->setParentProcessor(nullptr);
    child->setParentProcessor(other);
    EXPECT_EQ(child->getParentProcessor(false), other);
    EXPECT_EQ(leaf->getParentProcessor(false), child);

    child->setPendingDelete();
    EXPECT_TRUE(child->isPendingDelete());
    EXPECT_TRUE(leaf->isPendingDelete());
    // The mark travels down to the leaf but not up to the former parent.
    EXPECT_FALSE(root->isPendingDelete());

    root->setLive(false);
}

TEST_F(ProcessorTest, ParentThatIsGoneReadsNull)
{
    auto* p = make<TestProcessor>("Module");

    {
        // Lives on the stack and is gone at the closing brace, before p. The child is not told
        // explicitly, so its link has to notice the deletion by itself.
        TestChain parent(mc.get(), "Parent");
        p->setParentProcessor(&parent);
        EXPECT_TRUE(p->isOnAir(false));
    }

    EXPECT_EQ(p->getParentProcessor(false), nullptr);
    EXPECT_FALSE(p->isOnAir(false));
    EXPECT_EQ(p->findParentProcessor(false), nullptr);
}

TEST(ProcessorRoot, MasterChainIsOnAirWithoutParentAndHasNone)
{
    test::MasterChainController controller;
    auto& root = controller.getChain();
    // Declared after the controller, hence destroyed before it. Being neither the root nor inside
    // a parent, it serves as the counterexample for the on-air checks.
    TestChain other(&controller, "Other");

    EXPECT_TRUE(root.isOnAir(false));
    EXPECT_FALSE(root.isOnAir(true)) << "not live yet";
    EXPECT_FALSE(other.isOnAir(false));

    root.setLive(true);
    EXPECT_TRUE(root.isOnAir(true));

    // Gives the root a parent link on purpose: getParentProcessor returns that link, while
    // findParentProcessor still treats the chain as the top.
    root.setParentProcessor(&other);
    EXPECT_EQ(root.findParentProcessor(false), nullptr) << "the root has no parent";
    EXPECT_EQ(root.getParentProcessor(false), &other);

    root.setLive(false);
}

TEST_F(ProcessorTest, DeleteListenersAreToldLastFirstWithoutDuplicates)
{
    auto* p = make<TestProcessor>("Module");
    std::vector<int> log;
    DeleteLog a(&log, 1), b(&log, 2), c(&log, 3);

    p->addDeleteListener(&a);
    p->addDeleteListener(&b);
    // The repeated listener keeps its first place. Were it moved behind b, the order below would
    // be 3, 1, 2 instead of 3, 2, 1.
    p->addDeleteListener(&a);
    p->addDeleteListener(&c);

    {
        // Goes out of scope without being removed. The absence of a 4 in the log shows that a
        // listener that no longer exists is passed over.
        DeleteLog gone(&log, 4);
        p->addDeleteListener(&gone);
    }

    p->notifyDeleteListeners();
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));

    log.clear();
    p->removeDeleteListener(&b);
    p->notifyDeleteListeners();
    EXPECT_EQ(log, (std::vector<int>{3, 1}));
}

/** Runs f on another thread and waits for it without running the message
    loop, so that no queued job runs in between. */
void runOnWorker(const std::function<void()>& f)
{
    std::thread worker(f);
    // The callers capture local variables by reference, so the thread has to be finished before
    // they are read or go away.
    worker.join();
}

/** A chain with one child, both watched by delete listeners. */
class EditorRebuildTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        // Has to come first, since make relies on what the base fixture sets up.
        ModuleTest::SetUp();
        parent = make<TestChain>("Parent");
        child = parent->addNew(TestProcessor::getClassType(), "Child");
        parent->addDeleteListener(&parentListener);
        child->addDeleteListener(&childListener);
    }

    TestChain* parent = nullptr;
    Processor* child = nullptr;
    std::vector<int> log;
    DeleteLog parentListener{&log, 1}, childListener{&log, 2};
};

TEST_F(EditorRebuildTest, ChildWaitsForTheParentsRequest)
{
    // from another thread the requests are queued rather than run at once
    bool parentRanAtOnce = true, childResult = false;

    runOnWorker(
        [&]
        {
            // The parent asks first, so the child finds a pending request above it, reports
            // success and posts nothing. That leaves one job, and the flag true given here is what
            // the parent's listener receives.
            parentRanAtOnce = parent->requestEditorRebuild(true);
            childResult = child->requestEditorRebuild(false);
        });

    EXPECT_FALSE(parentRanAtOnce);
    EXPECT_TRUE(childResult) << "pending parent: nothing posted";
    EXPECT_EQ(mc->getLockFreeDispatcher().getNumPendingJobs(), 1);

    EXPECT_TRUE(runUntil([&] { return !parent->isRebuildPending(); }));
    EXPECT_EQ(parentListener.refreshes, (std::vector<bool>{true}));
    EXPECT_TRUE(childListener.refreshes.empty());
    EXPECT_FALSE(child->isRebuildPending());
}

TEST_F(EditorRebuildTest, JobOfAChildRefreshesThePendingParent)
{
    runOnWorker(
        [&]
        {
            // The other way round: no parent request is pending yet, so the child posts its own
            // job and the parent adds a second. When the child's job runs, it finds the parent
            // waiting and refreshes that instead.
            child->requestEditorRebuild(false);
            parent->requestEditorRebuild(false);
        });

    EXPECT_EQ(mc->getLockFreeDispatcher().getNumPendingJobs(), 2);
    EXPECT_TRUE(flushDeferredJobs());
    EXPECT_FALSE(parent->isRebuildPending());
    EXPECT_FALSE(child->isRebuildPending());
    // Checks for at least one refresh and not for an exact number, as two jobs were queued.
    EXPECT_FALSE(parentListener.refreshes.empty());
    EXPECT_TRUE(childListener.refreshes.empty());
}

TEST_F(ProcessorTest, SafeFunctionCallNeverReachesAGoneOrDyingModule)
{
    int calls = 0;
    // Counts its runs, so the total at the end tells whether a refused call reached the function
    // after all.
    auto f = [&calls](Processor*)
    {
        ++calls;
        return SafeFunctionCall::done;
    };

    EXPECT_EQ(SafeFunctionCall().call(), SafeFunctionCall::noModule);
    EXPECT_EQ(SafeFunctionCall(nullptr, f).call(), SafeFunctionCall::noModule);

    auto* p = make<TestProcessor>("Module");
    SafeFunctionCall alive(p, f);
    EXPECT_EQ(alive.call(), SafeFunctionCall::done);
    EXPECT_EQ(calls, 1);

    // The function's own result is handed through unchanged, which lets callers tell an aborted
    // function from a missing module.
    SafeFunctionCall failing(p, [](Processor*) { return SafeFunctionCall::aborted; });
    EXPECT_EQ(failing.call(), SafeFunctionCall::aborted);

    // The braces give an empty std::function. With a valid module it is really invoked and throws,
    // so an empty function is not reported as a result.
    SafeFunctionCall empty(p, {});
    EXPECT_THROW(empty.call(), std::bad_function_call);

    p->setPendingDelete();
    // The module still exists but is marked for deletion, which gives noModule; the one destroyed
    // below gives moduleGone.
    EXPECT_EQ(alive.call(), SafeFunctionCall::noModule);

    auto* q = make<TestProcessor>("Gone");
    SafeFunctionCall gone(q, f);
    modules.clear();
    EXPECT_EQ(gone.call(), SafeFunctionCall::moduleGone);
    EXPECT_EQ(calls, 1);
}

TEST_F(ProcessorTest, FixedModulatorChainsInheritTheConstrainer)
{
    struct NoChains : public FactoryType::Constrainer
    {
        bool allowType(const juce::Identifier& t) override { return !t.toString().contains("Chain"); }
        juce::String getDescription() const override { return "no chains"; }
    };

    // The last argument names the kind of the fixed chains, and that decides whether
    // setConstrainerForFixedChains reaches them. The two owners differ in it.
    auto* owner = make<TestChain>("Owner", 2, "ModulatorChain");
    auto* plainOwner = make<TestChain>("PlainOwner", 1, "TestChain");
    // Added before the constrainer is set, because its type name contains Chain and would be
    // refused afterwards.
    auto* nested = dynamic_cast<TestChain*>(owner->getFixedChain(0)->addNew("TestChain", "Nested"));
    ASSERT_NE(nested, nullptr);

    NoChains c;
    owner->setConstrainerForFixedChains(&c);
    plainOwner->setConstrainerForFixedChains(&c);

    EXPECT_EQ(owner->getFixedChain(0)->getFactoryType()->getConstrainer(), &c);
    EXPECT_EQ(owner->getFixedChain(1)->getFactoryType()->getConstrainer(), &c);
    EXPECT_EQ(plainOwner->getFixedChain(0)->getFactoryType()->getConstrainer(), nullptr) << "not a modulator chain";
    EXPECT_EQ(owner->getFactoryType()->getConstrainer(), nullptr) << "the module's own factory is left alone";
    // The constrainer filters the factory's list as well: the chain type drops out and one type
    // remains.
    EXPECT_EQ(owner->getFixedChain(0)->getFactoryType()->getNumTypes(), 1);
}

TEST_F(ProcessorTest, WeakReferenceHolderIsSharedAndClearedOnDeletion)
{
    auto* p = make<TestProcessor>("Module");
    auto h1 = p->getWeakReferenceHolder();
    auto h2 = p->getWeakReferenceHolder();
    // Both calls return the same holder, not two that point to the same module.
    EXPECT_EQ(h1.get(), h2.get());
    EXPECT_EQ(h1->get(), p);

    juce::WeakReference<Processor> w(p);
    modules.clear();
    // The holder outlives the module because h1 and h2 still refer to it, and it reads null from
    // then on.
    EXPECT_EQ(h1->get(), nullptr);
    EXPECT_EQ(w.get(), nullptr);
}

} // namespace
} // namespace runa
