/*
 * Checks how a debug view that has lost its object finds another one by searching its holder's
 * rows for the remembered expression. The tests give a View a Target with an expression, destroy
 * the Target and then call findObjectByExpression, because a search changes nothing while the
 * object lives. TestHolder supplies the rows, and Row, Loop and Target are small objects that can
 * be searched or found. The compile state of the holder decides whether a search may run at all.
 */
#include "scripting/objects/ComponentForDebugInformation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace runa
{
namespace
{

/** An object whose children are rows over itself (as many as asked), and
    that counts how often it is asked for one. */
struct Loop : public DebugableObject
{
    explicit Loop(int n) : numSelfRows(n) {}

    juce::Identifier objectTypeId() const override { return "Loop"; }
    int debugChildCount() const override { return numSelfRows; }

    // Each call makes a new row over the same object, so a search can recognise the repetition
    // only by the object and not by the row pointer.
    DebugInformationBase::Ptr debugChildAt(int) const override
    {
        ++childRequests;
        return std::make_shared<ObjectDebugInformationWithCustomName>(const_cast<Loop*>(this), -1, "self");
    }

    int numSelfRows;
    mutable int childRequests = 0;
};

struct Target : public DebugableObject
{
    juce::Identifier objectTypeId() const override { return "Target"; }
};

/** A row with a fixed insert text over an object, with further rows below. */
struct Row : public DebugInformationBase
{
    Row(const juce::String& insert, DebugableObjectBase* o) : insertText(insert), object(o) {}

    juce::String insertionText() const override { return insertText; }
    DebugableObjectBase* debugObject() const override { return object.get(); }
    int childCount() const override { return children.size(); }
    Ptr childAt(int index) const override { return children[index]; }

    juce::String insertText;
    // The row does not own its object: once the object is destroyed, the reference yields null.
    juce::WeakReference<DebugableObjectBase> object;
    juce::Array<Ptr> children;
};

// Holder and provider in one, so the rows can be reached without a script engine.
struct TestHolder : public ApiProviderBase::Holder, public ApiProviderBase
{
    ApiProviderBase* getProviderBase() override { return this; }
    int getNumDebugRows() const override { return rows.size(); }
    DebugInformationBase::Ptr getDebugRow(int index) const override { return rows[index]; }

    juce::Array<DebugInformationBase::Ptr> rows;
};

struct View : public ComponentForDebugInformation
{
    using ComponentForDebugInformation::ComponentForDebugInformation;
    void objectChanged() override { ++changes; }
    int changes = 0;
};

/** A chain of rows below the first row; the last has the insert text. */
std::shared_ptr<Row> chainWithTargetAt(int depth, const juce::String& expression, DebugableObjectBase* target)
{
    auto top = std::make_shared<Row>("top", nullptr);
    auto* last = top.get();

    // With depth 3 the chain is top, level1, level2 and then the row with the expression, so the
    // target sits exactly depth steps below the first row.
    for (int i = 0; i < depth; ++i)
    {
        auto next = std::make_shared<Row>(i + 1 == depth ? expression : "level" + juce::String(i + 1),
                                          i + 1 == depth ? target : nullptr);
        last->children.add(next);
        // The plain pointer stays valid because the parent's children array shares ownership of
        // the row.
        last = next.get();
    }

    return top;
}

TEST(ComponentForDebugInformation, AGoneObjectIsFoundAgainByItsExpression)
{
    TestHolder holder;
    auto first = std::make_unique<Target>();
    first->expressionText = "list[2].target";

    View view(first.get(), &holder);
    EXPECT_EQ(view.getTitle(), "Target: list[2].target");

    // No expressionText is set here, so the match has to come from the insertion text of the row.
    Target second;
    holder.rows.add(chainWithTargetAt(3, "list[2].target", &second));

    view.findObjectByExpression();
    EXPECT_EQ(view.getObject(), first.get()) << "nothing is searched while the object lives";
    EXPECT_EQ(view.changes, 0);

    first = nullptr;
    EXPECT_EQ(view.getTitle(), "list[2].target");
    view.findObjectByExpression();
    EXPECT_EQ(view.getObject(), &second);
    EXPECT_EQ(view.changes, 1);
}

TEST(ComponentForDebugInformation, SearchesGoTenLevelsDeep)
{
    // The levels are counted from the holder's row, which is level 0: a target ten rows below it
    // is found, one row further down it is not.
    for (const auto& [depth, found] : {std::pair<int, bool>{10, true}, {11, false}})
    {
        TestHolder holder;
        Target target;
        auto gone = std::make_unique<Target>();
        gone->expressionText = "deep";
        View view(gone.get(), &holder);
        gone = nullptr;

        holder.rows.add(chainWithTargetAt(depth, "deep", &target));
        view.findObjectByExpression();
        EXPECT_EQ(view.getObject() != nullptr, found) << depth;
    }
}

TEST(ComponentForDebugInformation, ASelfContainingObjectIsEnteredOnce)
{
    TestHolder holder;
    // Three children that are the loop again would give 3, 9, 27 and more requests per level if
    // each were entered; one pass over the children gives 3.
    Loop loop(3);
    holder.rows.add(std::make_shared<ObjectDebugInformation>(&loop));

    auto gone = std::make_unique<Target>();
    gone->expressionText = "missing";
    View view(gone.get(), &holder);
    gone = nullptr;

    view.findObjectByExpression();
    EXPECT_EQ(view.getObject(), nullptr);
    EXPECT_EQ(loop.childRequests, 3) << "the rows below the loop are not searched again";
}

TEST(ComponentForDebugInformation, NothingIsSearchedWhileACompileRunsOrHoldsTheLock)
{
    TestHolder holder;
    Target target;
    holder.rows.add(std::make_shared<Row>("t", &target));

    auto gone = std::make_unique<Target>();
    gone->expressionText = "t";
    View view(gone.get(), &holder);
    gone = nullptr;

    {
        const ApiProviderBase::Holder::ScopedCompileState compiling(holder);
        view.findObjectByExpression();
        EXPECT_EQ(view.getObject(), nullptr) << "the compiling thread itself";
    }

    std::atomic<bool> held{false}, release{false};
    std::thread compiler(
        [&]
        {
            const ApiProviderBase::Holder::ScopedCompileState compiling(holder);
            held = true;

            while (!release)
                std::this_thread::yield();
        });

    // The search must not start before the other thread is inside its compile state, or it could
    // find the target.
    while (!held)
        std::this_thread::yield();

    view.findObjectByExpression();
    EXPECT_EQ(view.getObject(), nullptr) << "another thread compiles";
    // Must come before the join, since the thread spins until it sees the flag.
    release = true;
    compiler.join();

    view.findObjectByExpression();
    EXPECT_EQ(view.getObject(), &target);
    EXPECT_EQ(&view.getLock(), &holder.getCompileLock());
}

TEST(ComponentForDebugInformation, WithoutAHolderAViewKeepsItsObjectAndItsOwnLock)
{
    auto object = std::make_unique<Target>();
    View view(object.get(), nullptr);
    object = nullptr;

    view.findObjectByExpression();
    EXPECT_EQ(view.getObject(), nullptr);
    EXPECT_TRUE(ReadWriteSpinLock::ScopedTryReadLock(view.getLock()).isLocked());
}

} // namespace
} // namespace runa
