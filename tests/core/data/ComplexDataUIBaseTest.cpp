/*
 * Checks the base class for data shown in editors, through a small subclass that stores text. The
 * tests cover the state of a fresh object, how a SourceWatcher passes changes of its source on to
 * its listeners, and how an editor handles a look and feel that it either borrows or owns.
 */
#include "core/data/ComplexDataUIBase.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace
{

// Keeps the string as given, without any decoding, so that a round trip through the base class
// pointer can be compared directly.
struct TextData : public ComplexDataUIBase
{
    bool fromBase64String(const juce::String& b64) override
    {
        text = b64;
        return true;
    }

    juce::String toBase64String() const override { return text; }

    juce::String text;
};

struct SourceRecorder : public ComplexDataUIBase::SourceListener
{
    void sourceHasChanged(ComplexDataUIBase* oldSource, ComplexDataUIBase* newSource) override
    {
        changes.emplace_back(oldSource, newSource);
    }

    std::vector<std::pair<ComplexDataUIBase*, ComplexDataUIBase*>> changes;
};

TEST(ComplexDataUIBase, FreshObject)
{
    ComplexDataUIBase::Ptr d = new TextData();
    EXPECT_FLOAT_EQ(d->getUpdater().getLastDisplayValue(), 1.0f);
    EXPECT_EQ(d->getUndoManager(true), nullptr);
    EXPECT_TRUE(d->getDataLock().isEnabled());

    juce::UndoManager um;
    d->setUndoManager(&um);
    EXPECT_EQ(d->getUndoManager(true), &um);
    // With false the result is null although a manager is set, so callers choose per call whether
    // they want undo.
    EXPECT_EQ(d->getUndoManager(false), nullptr);

    PooledUIUpdater updater, other;
    d->attachUpdater(&updater);
    // The first updater stays; attaching another one later has no effect.
    d->attachUpdater(&other);
    EXPECT_EQ(d->getUpdater().getGlobalUIUpdater(), &updater);

    EXPECT_TRUE(d->fromBase64String("abc"));
    EXPECT_EQ(d->toBase64String(), "abc");
}

TEST(ComplexDataUIBase, SourceWatcherTellsListenersOfEachChange)
{
    ComplexDataUIBase::Ptr a = new TextData(), b = new TextData();
    ComplexDataUIBase::SourceWatcher watcher;
    SourceRecorder r1, r2;

    watcher.addSourceListener(&r1);
    watcher.addSourceListener(&r1);
    watcher.addSourceListener(&r2);

    watcher.setNewSource(a.get());
    // Setting the current source again is no change. With r1 added twice as well, each recorder
    // still ends up with just two entries: null to a, then a to b.
    watcher.setNewSource(a.get());
    watcher.setNewSource(b.get());

    using Change = std::pair<ComplexDataUIBase*, ComplexDataUIBase*>;
    const std::vector<Change> expected{{nullptr, a.get()}, {a.get(), b.get()}};
    EXPECT_EQ(r1.changes, expected);
    EXPECT_EQ(r2.changes, expected);

    watcher.removeSourceListener(&r1);
    {
        // Dies while still registered. The next change must skip it, so the watcher can't rely on
        // listeners removing themselves.
        SourceRecorder gone;
        watcher.addSourceListener(&gone);
    }
    watcher.setNewSource(nullptr);
    EXPECT_EQ(r1.changes.size(), 2u);
    EXPECT_EQ(r2.changes.size(), 3u);
}

TEST(ComplexDataUIBase, EditorKeepsAndOwnsItsLookAndFeel)
{
    struct Editor : public juce::Component, public ComplexDataUIBase::EditorBase
    {
        void setComplexDataUIBase(ComplexDataUIBase*) override {}

        juce::LookAndFeel* inUse() const { return laf; }
        juce::LookAndFeel* owned() const { return ownedLaf.get(); }
    };

    Editor e;
    juce::LookAndFeel_V4 shared;

    e.setSpecialLookAndFeel(&shared, false);
    EXPECT_EQ(e.inUse(), &shared);
    EXPECT_EQ(&e.getLookAndFeel(), &shared);
    EXPECT_EQ(e.owned(), nullptr);

    auto* own = new juce::LookAndFeel_V4();
    e.setSpecialLookAndFeel(own, true);
    EXPECT_EQ(e.owned(), own);
    EXPECT_EQ(&e.getLookAndFeel(), own);

    // setting the owned one again keeps it alive
    e.setSpecialLookAndFeel(own, true);
    EXPECT_EQ(e.owned(), own);

    // The editor base, which owns the look and feel, is destroyed before the Component base.
    // Clearing it here keeps the component from still referring to it at that point.
    e.setLookAndFeel(nullptr);
}

} // namespace
} // namespace runa
