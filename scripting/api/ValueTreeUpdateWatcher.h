#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** Turns the change messages of a component-property tree into one "needs an
    update" call: a rename ("id"), a new parent ("parentComponent") and any
    child added, removed or moved. Other property changes are not reported.
    It runs on the thread that changes the tree and takes no lock. */
class ValueTreeUpdateWatcher : public juce::ValueTree::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void valueTreeNeedsUpdate() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** Changes mark an update as pending; the end sends at most one. */
    class ScopedSuspender
    {
    public:
        explicit ScopedSuspender(ValueTreeUpdateWatcher* w);
        ~ScopedSuspender();

    private:
        juce::WeakReference<ValueTreeUpdateWatcher> watcher;
        JUCE_DECLARE_NON_COPYABLE(ScopedSuspender)
    };

    /** Changes are dropped; the end sends nothing. */
    class ScopedIgnorer
    {
    public:
        explicit ScopedIgnorer(ValueTreeUpdateWatcher* w);
        ~ScopedIgnorer();

    private:
        juce::WeakReference<ValueTreeUpdateWatcher> watcher;
        JUCE_DECLARE_NON_COPYABLE(ScopedIgnorer)
    };

    ValueTreeUpdateWatcher(juce::ValueTree treeToWatch, Listener* l);
    ~ValueTreeUpdateWatcher() override;

    /** Tells the listener now, or marks the update pending while suspended. */
    void sendUpdate();

    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& id) override;
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { sendUpdate(); }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { sendUpdate(); }
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override { sendUpdate(); }
    void valueTreeParentChanged(juce::ValueTree&) override {}

private:
    bool suspended = false;
    bool pending = false;
    bool recursionGuard = false;
    bool ignoring = false;
    juce::ValueTree tree;
    juce::WeakReference<Listener> listener;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ValueTreeUpdateWatcher)
    JUCE_DECLARE_NON_COPYABLE(ValueTreeUpdateWatcher)
};

} // namespace runa
