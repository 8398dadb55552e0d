/*
 * Checks how components attach to a provider's holder and hear its messages, how token lookups
 * pick a debug object, and how compile scopes and repaint updates behave. Small test types supply
 * the data: an array-backed provider sits inside a concrete holder, and components built on that
 * holder write what they hear into a log owned by the test. Each test builds its own objects on
 * the stack or in a unique_ptr, so declaration and reset order decide who is destroyed first, and
 * some tests depend on that.
 */
#include "scripting/interpreter/ApiProviderBase.h"
#include "tests/core/gui/RepaintCounter.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace runa
{
namespace
{

// Every instance shares the class id "Named" while the instance id comes from the name, so a
// lookup can match by either. The name must not be empty, because juce::Identifier asserts on an
// empty string.
struct Named : public DebugableObject
{
    Named(const juce::String& n, bool hidden = false) : name(n), hiddenFromLookup(hidden) {}

    juce::Identifier objectTypeId() const override { return "Named"; }
    juce::Identifier instanceId() const override { return juce::Identifier(name); }
    juce::String debugValueText() const override { return "v" + name; }
    juce::String debugDataTypeText() const override { return "Thing"; }
    bool hiddenFromCompletion() const override { return hiddenFromLookup; }

    juce::String name;
    bool hiddenFromLookup;
};

struct Rows : public ApiProviderBase
{
    int getNumDebugRows() const override { return rows.size(); }
    // juce::Array returns a default-constructed element for an index out of range, so a bad index
    // does not read past the array.
    DebugInformationBase::Ptr getDebugRow(int index) const override { return rows[index]; }

    // Ownership of the object stays with the caller; the tests pass objects that live on the
    // stack.
    void add(DebugableObjectBase* o) { rows.add(std::make_shared<ObjectDebugInformation>(o)); }

    juce::Array<DebugInformationBase::Ptr> rows;
};

struct TestHolder : public ApiProviderBase::Holder
{
    ApiProviderBase* getProviderBase() override { return &provider; }
    Rows provider;
};

/** Records the messages it gets, in one log shared by all of them. */
struct Recorder : public ApiProviderBase::ApiComponentBase
{
    Recorder(ApiProviderBase::Holder* h, const juce::String& n, juce::StringArray& l)
        : ApiComponentBase(h), name(n), log(l)
    {
    }

    void providerWasRebuilt() override { log.add(name + " rebuilt"); }
    void providerCleared() override { log.add(name + " cleared"); }

    juce::String name;
    // Held by reference so that entries from several recorders land in one sequence, which shows
    // call order. The array must outlive the recorder.
    juce::StringArray& log;
};

TEST(ApiProviderHolder, ComponentsRegisterOnceAndHearClearAndRebuildInOrder)
{
    TestHolder holder;
    juce::StringArray log;

    Recorder a(&holder, "a", log);
    auto b = std::make_unique<Recorder>(&holder, "b", log);
    Recorder none(nullptr, "none", log);

    a.setHolder(&holder);
    EXPECT_EQ(holder.getNumRegisteredComponents(), 2) << "moving to the same holder keeps one entry";
    EXPECT_EQ(a.getProviderBase(), &holder.provider);
    EXPECT_EQ(none.getProviderBase(), nullptr);

    holder.sendClearMessage();
    holder.sendRebuildMessage();
    // Both components hear the clear before either hears the rebuild, and b comes ahead of a
    // although a was constructed first.
    EXPECT_EQ(log.joinIntoString(", "), "b cleared, a cleared, b rebuilt, a rebuilt");

    // Destroying a component has to take it off the holder's list, here from 2 entries to 1.
    b = nullptr;
    EXPECT_EQ(holder.getNumRegisteredComponents(), 1);

    // Declared after a, so it is destroyed first at the end of the test, leaving a to outlive its
    // second holder.
    TestHolder other;
    a.setHolder(&other);
    EXPECT_EQ(holder.getNumRegisteredComponents(), 0);
    EXPECT_EQ(other.getNumRegisteredComponents(), 1);
    EXPECT_EQ(a.getProviderBase(), &other.provider);
}

TEST(ApiProviderHolder, AComponentOutlivesItsHolder)
{
    juce::StringArray log;
    auto holder = std::make_unique<TestHolder>();
    auto c = std::make_unique<Recorder>(holder.get(), "c", log);

    // The holder goes first, so the component must report null instead of a dangling pointer, and
    // its own destructor then runs with no holder left to leave.
    holder = nullptr;
    EXPECT_EQ(c->getHolder(), nullptr);
    EXPECT_EQ(c->getProviderBase(), nullptr);
    c = nullptr;
}

TEST(ApiProviderHolder, DefaultsOfTheHolderAndTheProvider)
{
    TestHolder holder;
    EXPECT_EQ(holder.getCodeFontSize(), 15);
    EXPECT_EQ(holder.getFocusedEditor(), nullptr);
    EXPECT_FALSE(holder.getScriptApiTree().isValid());
    EXPECT_FALSE(holder.interceptEditorKey(juce::KeyPress('a'), nullptr));
    EXPECT_FALSE(holder.handleEditorMenuResult(1, nullptr));

    juce::Colour colour;
    // The starting values differ from white and 'U', so the first pass succeeds only if the call
    // writes both outputs.
    char letter = 0;

    for (const int type : {-1, 0, 5, 100})
    {
        holder.provider.getTypeColourAndLetter(type, colour, letter);
        EXPECT_EQ(colour, juce::Colours::white) << type;
        EXPECT_EQ(letter, 'U') << type;
    }
}

TEST(ApiProviderHolder, LookupsByTokenPassOverObjectsHiddenFromLookup)
{
    Rows rows;
    // Two objects share the id "knob" and the hidden one is added first, so a lookup that ignored
    // the flag would return it.
    Named hidden("knob", true), shown("knob"), other("other");
    rows.add(&hidden);
    rows.rows.add(std::make_shared<SettableDebugInfo>("plain", "1", 1));
    rows.add(&shown);
    rows.add(&other);

    EXPECT_EQ(rows.findDebugObject("knob"), &shown);
    // All three objects match this class id; the result is the first one in row order that is not
    // hidden.
    EXPECT_EQ(rows.findDebugObject("Named"), &shown) << "the class id matches too";
    EXPECT_EQ(rows.findDebugObject(""), nullptr);
    EXPECT_EQ(rows.findDebugObject("plain"), nullptr);

    // The text joins the type text "Thing", the id "other" and the value text, "v" plus the name.
    EXPECT_EQ(rows.getHoverText("other"), "Thing other: vother");
    EXPECT_EQ(rows.getHoverText("nothing"), "");
}

TEST(ApiProviderHolder, ACompileStateSetsTheFlagAndHoldsTheLockForItsScope)
{
    TestHolder holder;
    auto tryFromAnotherThread = [&holder]
    {
        bool locked = false;
        // The probe runs on a new thread to see whether others are shut out while the test's
        // thread holds the lock. The temporary lock is released at the end of its statement, and
        // join finishes the write to the flag before it is read.
        std::thread([&] { locked = ReadWriteSpinLock::ScopedTryReadLock(holder.getCompileLock()).isLocked(); }).join();
        return locked;
    };

    EXPECT_FALSE(holder.isCompiling());
    EXPECT_TRUE(tryFromAnotherThread());

    {
        const ApiProviderBase::Holder::ScopedCompileState outer(holder);
        EXPECT_TRUE(holder.isCompiling());
        EXPECT_FALSE(tryFromAnotherThread());

        {
            // Nesting on one thread must not deadlock, and leaving this scope must restore the
            // earlier flag value, true, not simply clear it.
            const ApiProviderBase::Holder::ScopedCompileState inner(holder);
            EXPECT_TRUE(holder.isCompiling());
        }

        EXPECT_TRUE(holder.isCompiling()) << "the outer scope's flag is back";
        EXPECT_FALSE(tryFromAnotherThread());
    }

    EXPECT_FALSE(holder.isCompiling());
    EXPECT_TRUE(tryFromAnotherThread());
}

TEST(ApiProviderHolder, TheRepaintUpdaterRepaintsItsListOnAChangedState)
{
    TestHolder holder;
    juce::Component a, b;
    auto* countA = new test::RepaintCounter();
    auto* countB = new test::RepaintCounter();
    // The component takes ownership of the counter, so the raw pointers stay valid only while a
    // and b live.
    a.setCachedComponentImage(countA);
    b.setCachedComponentImage(countB);
    // JUCE ignores repaint calls on an invisible component, so without this the counters would
    // never move.
    a.setVisible(true);
    b.setVisible(true);

    holder.addRepaintListener(&a);
    holder.addRepaintListener(&b);
    holder.removeRepaintListener(&b);

    auto& updater = holder.getRepaintUpdater();
    // The baselines are read after the setup, because showing a component can itself cause
    // repaints.
    const int before = countA->repaints;
    const int beforeB = countB->repaints;

    updater.setUpdateState(0);
    // Running the message loop gives a deferred repaint the chance to arrive; without it, the
    // check for no change would prove little.
    test::runMessageLoopFor(30);
    EXPECT_EQ(countA->repaints, before) << "an equal state does nothing";

    updater.setUpdateState(1);
    test::runMessageLoopFor(30);
    EXPECT_GT(countA->repaints, before);
    EXPECT_EQ(countB->repaints, beforeB) << "b left the list";
}

} // namespace
} // namespace runa
