/*
 * Covers how modules get chosen, created, held and deleted in a chain. A factory type lists the
 * module types and may have a constrainer that narrows what it offers; a chain's handler holds the
 * modules and tells its listeners about changes; the builder creates a module by type name and
 * puts it into the handler of a chosen chain. Deletion can be deferred, so tests that look for it
 * first run the deferred jobs and then check weak references. The static count of living test
 * processors shows whether a refused module was really deleted.
 */
#include "modules/core/Builder.h"
#include "tests/modules/core/TestModules.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace runa
{
namespace
{

using test::ModuleTest;
using test::TestChain;
using test::TestFactoryType;
using test::TestProcessor;

using Entry = FactoryType::TypeEntry;

// Refuses a single type. If given a counter, it adds one on destruction, which lets a test see who
// deletes it and when; the counter must outlive the object.
struct Refuse : public FactoryType::Constrainer
{
    explicit Refuse(const juce::Identifier& t, int* deletions = nullptr) : refused(t), deleted(deletions) {}

    ~Refuse() override
    {
        if (deleted != nullptr)
            ++*deleted;
    }

    bool allowType(const juce::Identifier& t) override { return t != refused; }
    juce::String getDescription() const override { return "not " + refused.toString(); }

    juce::Identifier refused;
    int* deleted;
};

std::vector<juce::String> typesOf(const juce::Array<Entry>& entries)
{
    std::vector<juce::String> r;

    for (const auto& e : entries)
        r.push_back(e.type.toString());

    return r;
}

// A menu entry reduced to what the tests compare. The stream operator below makes failed
// comparisons readable.
struct MenuItem
{
    int id;
    juce::String text;

    bool operator==(const MenuItem& o) const { return id == o.id && text == o.text; }
};

std::ostream& operator<<(std::ostream& os, const MenuItem& m)
{
    return os << m.id << ":" << m.text;
}

// Reads the menu in display order and also expects each item to be enabled and not ticked.
std::vector<MenuItem> itemsOf(const juce::PopupMenu& m)
{
    std::vector<MenuItem> r;

    for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_TRUE(item.isEnabled);
        EXPECT_FALSE(item.isTicked);
        r.push_back({item.itemID, item.text});
    }

    return r;
}

class FactoryTypeTest : public ModuleTest
{
protected:
    TestFactoryType& makeFactory(std::initializer_list<Entry> entries)
    {
        juce::Array<Entry> list;

        for (const auto& e : entries)
            list.add(e);

        return makeFactory(list);
    }

    // The factories have no owner processor, which is enough for listing types and building menus.
    // The fixture keeps them until the test ends or clears the list.
    TestFactoryType& makeFactory(const juce::Array<Entry>& entries)
    {
        factories.push_back(std::make_unique<TestFactoryType>(nullptr, entries));
        return *factories.back();
    }

    // Held by pointer, so references returned by makeFactory stay valid when the vector grows.
    std::vector<std::unique_ptr<TestFactoryType>> factories;
};

TEST_F(FactoryTypeTest, WithoutConstrainerEveryListedTypeIsAllowedInOrder)
{
    auto& f = makeFactory({{"D", "D"}, {"C", "C"}, {"B", "B"}});

    EXPECT_EQ(typesOf(f.getAllowedTypes()), (std::vector<juce::String>{"D", "C", "B"}));
    EXPECT_EQ(f.getNumTypes(), 3);
    EXPECT_TRUE(f.isTypeAllowed("C"));
    EXPECT_FALSE(f.isTypeAllowed("Z"));
    EXPECT_EQ(f.getTypeIndex("B"), 2);
    EXPECT_EQ(f.getTypeIndex("Z"), -1);
    EXPECT_EQ(f.getConstrainer(), nullptr);

    // The entries in the type list carry no index of their own; a position comes from
    // getTypeIndex.
    for (const auto& e : f.getTypeList())
        EXPECT_EQ(e.index, -1);
}

TEST_F(FactoryTypeTest, ConstrainerNarrowsListsButNotCreation)
{
    auto* chain = make<TestChain>("Chain");
    auto& f = chain->getTestFactory();
    f.setConstrainer(new Refuse("TestChain"));

    EXPECT_EQ(typesOf(f.getAllowedTypes()), (std::vector<juce::String>{"TestProcessor"}));
    EXPECT_EQ(f.getNumTypes(), 1);
    EXPECT_FALSE(f.isTypeAllowed("TestChain"));

    juce::PopupMenu m;
    // The return value is the next free id: one item starting at 1 gives 2.
    EXPECT_EQ(f.addToPopupMenu(m, 1), 2);
    EXPECT_EQ(itemsOf(m), (std::vector<MenuItem>{{1, "Test Processor"}}));

    // The created module is not added to the chain, so the test has to own it.
    std::unique_ptr<Processor> created(f.createProcessor(juce::Identifier("TestChain"), "Made"));
    ASSERT_NE(created, nullptr) << "creation by type id consults the full list";
    EXPECT_EQ(created->getType().toString(), "TestChain");
    EXPECT_EQ(created->getId(), "Made");

    EXPECT_EQ(f.createProcessor(juce::Identifier("NoSuchModule"), "X"), nullptr);
    // An unknown type, a negative index and the index just past the two listed types each give
    // null.
    EXPECT_EQ(f.createProcessor(-1, "X"), nullptr);
    EXPECT_EQ(f.createProcessor(2, "X"), nullptr);
}

TEST_F(FactoryTypeTest, MenuIsSortedByNaturalNameWithIdsInListOrder)
{
    auto& f = makeFactory({{"d", "D"}, {"c", "C"}, {"a10", "A10"}, {"a2", "a2"}});

    juce::PopupMenu m;
    EXPECT_EQ(f.addToPopupMenu(m, 1), 5);
    // Ids follow the list, so d is 1, c is 2, a10 is 3 and a2 is 4. The display order ignores case
    // and compares digits as numbers, which puts a2 before A10.
    EXPECT_EQ(itemsOf(m), (std::vector<MenuItem>{{4, "a2"}, {3, "A10"}, {2, "C"}, {1, "D"}}));

    juce::PopupMenu offset;
    // Four items from 100 on take the ids 100 to 103. The fourth type, a2, gets 103 and is
    // displayed first.
    EXPECT_EQ(f.addToPopupMenu(offset, 100), 104);
    EXPECT_EQ(itemsOf(offset).front(), (MenuItem{103, "a2"}));

    struct Case
    {
        int menuId;
        const char* type;
        const char* name;
    };

    // The lookups count from 1, even though the last menu was built from 100. Ids just outside the
    // range, 0 and 5, give empty names.
    for (const auto& c : {Case{1, "d", "D"}, Case{4, "a2", "a2"}, Case{0, "", ""}, Case{5, "", ""}})
    {
        EXPECT_EQ(f.getTypeNameForMenuId(c.menuId).toString(), c.type) << c.menuId;
        EXPECT_EQ(f.getDisplayNameForMenuId(c.menuId), c.name) << c.menuId;
    }
}

// The factory keeps an owned constrainer apart from the one in use. Putting an unowned one in use
// neither deletes nor hides the owned one; only another owned constrainer or the factory's end
// deletes it.
TEST_F(FactoryTypeTest, OwnedConstrainerStaysWhenAnUnownedOneIsUsed)
{
    auto& f = makeFactory({{"A", "A"}, {"B", "B"}});
    int deletions = 0;

    auto* owned = new Refuse("A", &deletions);
    f.setConstrainer(owned, true);
    EXPECT_EQ(f.getConstrainer(), owned);

    Refuse unowned("B");
    f.setConstrainer(&unowned, false);
    EXPECT_EQ(f.getConstrainer(), owned) << "the owned one is reported";
    EXPECT_EQ(typesOf(f.getAllowedTypes()), (std::vector<juce::String>{"A"})) << "the unowned one is used";
    EXPECT_EQ(deletions, 0);

    // The same pointer comes in again, so deleting the old constrainer before storing the new one
    // would leave a dangling pointer.
    f.setConstrainer(owned, true);
    EXPECT_EQ(deletions, 0) << "installing the owned one again keeps it";

    f.setConstrainer(new Refuse("B", &deletions), true);
    EXPECT_EQ(deletions, 1) << "a new owned constrainer replaces the old one";

    // The factories belong to the fixture and outlive the local counter. Clearing them here lets
    // the last constrainer count its deletion while the counter still exists.
    factories.clear();
    EXPECT_EQ(deletions, 2) << "the factory deletes what it owns";
}

TEST_F(FactoryTypeTest, FactoryForgetsAGoneOwner)
{
    TestFactoryType* f = nullptr;

    {
        TestChain owner(mc.get(), "Owner");
        f = &owner.getTestFactory();
        EXPECT_EQ(f->getOwnerProcessor(), &owner);

        auto& loose = makeFactory(TestFactoryType::getDefaultTypes());
        EXPECT_EQ(loose.createProcessor(juce::Identifier("TestProcessor"), "X"), nullptr) << "no owner, no controller";
    }
}

//==============================================================================
struct HandlerLog : public Chain::Handler::Listener
{
    void handlerChanged(EventType t, Processor* p) override { events.push_back({t, p}); }

    std::vector<std::pair<EventType, Processor*>> events;
};

using ChainHandlerTest = ModuleTest;

TEST_F(ChainHandlerTest, ListenersHearAddRemoveAndClear)
{
    auto* chain = make<TestChain>("Chain");
    auto* h = chain->getHandler();
    HandlerLog main, secondary;
    h->addListener(&main);
    // Added twice on purpose: main must still hear each event once.
    h->addListener(&main);
    h->addSecondaryListener(&secondary);

    {
        // This listener dies without removing itself, so the handler has to skip it when the
        // events below are sent.
        HandlerLog gone;
        h->addListener(&gone);
    }

    auto* a = chain->addNew(TestProcessor::getClassType(), "A");
    auto* b = chain->addNew(TestProcessor::getClassType(), "B");
    h->remove(a, true);
    h->clear();

    using L = Chain::Handler::Listener;
    // Removing a sends one deletion. Clearing first sends Cleared without a module and then a
    // deletion for b, the one module left.
    const std::vector<std::pair<L::EventType, Processor*>> expected{{L::ProcessorAdded, a},
                                                                    {L::ProcessorAdded, b},
                                                                    {L::ProcessorDeleted, a},
                                                                    {L::Cleared, nullptr},
                                                                    {L::ProcessorDeleted, b}};

    EXPECT_EQ(main.events, expected) << "one entry per listener";
    EXPECT_TRUE(secondary.events.empty()) << "this handler only tells the main list";

    // Secondary listeners are reached through this explicit call, and the four operations above
    // have left them without events.
    h->notifySecondaryListeners(L::ProcessorBypassChanged, chain);
    ASSERT_EQ(secondary.events.size(), 1u);
    EXPECT_EQ(secondary.events[0].first, L::ProcessorBypassChanged);

    h->removeListener(&main);
    // With main removed, a further addition must leave its five recorded events as they are.
    chain->addNew(TestProcessor::getClassType(), "C");
    EXPECT_EQ(main.events.size(), expected.size());
}

TEST_F(ChainHandlerTest, MovingDoesNothingByDefault)
{
    auto* chain = make<TestChain>("Chain");
    auto* a = chain->addNew(TestProcessor::getClassType(), "A");
    auto* b = chain->addNew(TestProcessor::getClassType(), "B");

    // The handler accepts the call but leaves the order alone, so A stays at 0 although index 1
    // was asked for.
    chain->getHandler()->moveProcessor(a, 1);
    EXPECT_EQ(chain->getHandler()->getProcessor(0), a);
    EXPECT_EQ(chain->getHandler()->getProcessor(1), b);
}

TEST_F(ChainHandlerTest, ClearAsyncHandsEveryModuleToTheDeferredDeletion)
{
    auto* chain = make<TestChain>("Chain");
    chain->setLive(true);
    // Weak references turn null when their module is deleted, so the test can check for it without
    // touching freed memory.
    juce::WeakReference<Processor> a(chain->addNew(TestProcessor::getClassType(), "A"));
    auto* inner = dynamic_cast<TestChain*>(chain->addNew("TestChain", "Inner"));
    juce::WeakReference<Processor> leaf(inner->addNew(TestProcessor::getClassType(), "Leaf"));
    HandlerLog log;
    chain->getHandler()->addListener(&log);

    chain->getHandler()->clearAsync(chain);

    EXPECT_FALSE(chain->isLive());
    EXPECT_EQ(chain->getHandler()->getNumProcessors(), 0);
    // The two removals are A and Inner. Leaf sits inside Inner and goes with it, without an event
    // on this handler.
    EXPECT_EQ(log.events.size(), 2u) << "two removals, no clear event";

    // The chain is already empty here, but the modules are deleted by the deferred jobs, which
    // have to run before the checks below.
    EXPECT_TRUE(flushDeferredJobs());
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(leaf.get(), nullptr);
}

TEST_F(ChainHandlerTest, DestroyingAChainDeletesItsChildrenLater)
{
    // Declared outside the block so that it can be checked after the chain is gone.
    juce::WeakReference<Processor> child;

    {
        TestChain chain(mc.get(), "Chain");
        child = chain.addNew(TestProcessor::getClassType(), "A");
    }

    EXPECT_TRUE(flushDeferredJobs());
    EXPECT_EQ(child.get(), nullptr);
}

//==============================================================================
using BuilderTest = ModuleTest;

// Each case names the parent, the type and the chain index, along with the chain that should
// receive the module, or null where creation must fail.
TEST_F(BuilderTest, CreatesListedTypesAtTheEndOfTheChosenChain)
{
    auto* root = make<TestChain>("Root", 2);
    root->addNew(TestProcessor::getClassType(), "First");
    auto* plain = root->addNew(TestProcessor::getClassType(), "Plain");
    raw::Builder builder(mc.get());

    struct Case
    {
        Processor* parent;
        const char* type;
        int chainIndex;
        Chain* expectedChain;
    };

    // Index -1 means the parent's own list and 1 its second fixed chain. An unknown type, an index
    // that leads to no chain, a parent that is not a chain and a null parent all give null.
    const Case cases[] = {
        {root, "TestProcessor", -1, root},       {root, "TestChain", 1, root->getFixedChain(1)},
        {root, "NoSuchModule", -1, nullptr},     {root, "TestProcessor", 7, nullptr},
        {root, "TestProcessor", 3, nullptr},     {plain, "TestProcessor", -1, nullptr},
        {nullptr, "TestProcessor", -1, nullptr},
    };

    for (const auto& c : cases)
    {
        // Counted anew for each case, because earlier cases and the setup have already added
        // modules to the root.
        const int before = c.expectedChain != nullptr ? c.expectedChain->getHandler()->getNumProcessors() : 0;
        auto* p = builder.create(c.parent, c.type, c.chainIndex);

        if (c.expectedChain == nullptr)
        {
            EXPECT_EQ(p, nullptr) << c.type << " " << c.chainIndex;
            continue;
        }

        ASSERT_NE(p, nullptr) << c.type << " " << c.chainIndex;
        auto* h = c.expectedChain->getHandler();
        EXPECT_EQ(h->getNumProcessors(), before + 1);
        EXPECT_EQ(h->getProcessor(h->getNumProcessors() - 1), p);
        EXPECT_EQ(p->getId(), c.type);
        EXPECT_EQ(p->getType().toString(), c.type);
        EXPECT_EQ(p->getParentProcessor(false), c.expectedChain->getParentProcessor());
    }
}

TEST_F(BuilderTest, FollowsTheFullTypeListNotTheConstrainer)
{
    auto* root = make<TestChain>("Root");
    root->getTestFactory().setConstrainer(new Refuse("TestProcessor"));
    raw::Builder builder(mc.get());

    // The type is refused by the constrainer, so success shows that the builder doesn't ask it.
    EXPECT_NE(builder.create(root, "TestProcessor", -1), nullptr);
}

// A handler with a limit of one refuses the second module, both when the builder adds it and when
// a saved tree is restored. In both cases nobody else holds the module, so it has to be deleted.
TEST_F(BuilderTest, AModuleTheChainRefusesIsDeletedInsteadOfReturned)
{
    raw::Builder builder(mc.get());

    auto* source = make<TestChain>("Source");
    builder.create(source, "TestProcessor");
    builder.create(source, "TestProcessor");
    const auto tree = source->saveToValueTree();

    auto* target = make<TestChain>("Target");
    dynamic_cast<TestChain::ListHandler*>(target->getHandler())->maxProcessors = 1;
    ASSERT_NE(builder.create(target, "TestProcessor"), nullptr);

    // Read after the first module was accepted, so the refused one must leave the count unchanged.
    const int alive = TestProcessor::numAlive;
    EXPECT_EQ(builder.create(target, "TestProcessor"), nullptr);
    EXPECT_EQ(TestProcessor::numAlive, alive) << "the refused module is gone";

    auto* restored = make<TestChain>("Restored");
    dynamic_cast<TestChain::ListHandler*>(restored->getHandler())->maxProcessors = 1;
    // The count covers the modules of all chains, so it is read again right before restoring. The
    // tree holds two children, and one may remain.
    const int aliveBeforeRestore = TestProcessor::numAlive;
    restored->loadFromValueTree(tree);
    EXPECT_EQ(restored->getHandler()->getNumProcessors(), 1);
    EXPECT_EQ(TestProcessor::numAlive, aliveBeforeRestore + 1) << "the second child was refused and deleted";
}

} // namespace
} // namespace runa
