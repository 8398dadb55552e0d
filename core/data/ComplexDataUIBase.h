#pragma once

#include "core/data/ComplexDataUIUpdaterBase.h"
#include "core/threads/ReadWriteSpinLock.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

/** Base of the data objects that the audio thread, editors, scripts and
    presets share (tables, slider packs, audio buffers, ring buffers, filter
    data): a reference count, a data lock, an optional undo manager, a text
    form and the update bus. */
class ComplexDataUIBase : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ComplexDataUIBase>;

    /** Told when the slot it watches holds a different data object. */
    class SourceListener
    {
    public:
        virtual ~SourceListener();

        virtual void sourceHasChanged(ComplexDataUIBase* oldSource, ComplexDataUIBase* newSource) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(SourceListener)
    };

    /** Tells its listeners when the watched slot changes its data object. The
        list is not locked: use it from one thread. */
    class SourceWatcher
    {
    public:
        void addSourceListener(SourceListener* l);
        void removeSourceListener(SourceListener* l);

        /** Tells the listeners (old, new), then makes newSource current;
            nothing when it already is. */
        void setNewSource(ComplexDataUIBase* newSource);

    private:
        juce::Array<juce::WeakReference<SourceListener>> listeners;
        juce::WeakReference<ComplexDataUIBase> currentSource;
    };

    /** The interface of every editor component of a data object. */
    class EditorBase
    {
    public:
        virtual ~EditorBase();

        virtual void setComplexDataUIBase(ComplexDataUIBase* newData) = 0;

        /** Uses laf (taking ownership when shouldOwn) and, when the editor is
            a component, sets it as the component's look-and-feel. */
        virtual void setSpecialLookAndFeel(juce::LookAndFeel* l, bool shouldOwn);

    protected:
        std::unique_ptr<juce::LookAndFeel> ownedLaf;
        juce::LookAndFeel* laf = nullptr;
    };

    ComplexDataUIBase() = default;
    ~ComplexDataUIBase() override;

    virtual bool fromBase64String(const juce::String& b64) = 0;
    virtual juce::String toBase64String() const = 0;

    ComplexDataUIUpdaterBase& getUpdater() noexcept { return internalUpdater; }
    const ComplexDataUIUpdaterBase& getUpdater() const noexcept { return internalUpdater; }

    ReadWriteSpinLock& getDataLock() const noexcept { return dataLock; }

    /** Attaches the bus to the UI updater once; later calls are ignored. */
    void attachUpdater(PooledUIUpdater* updater) { internalUpdater.setUpdater(updater); }

    void setUndoManager(juce::UndoManager* um) noexcept { undoManager = um; }
    juce::UndoManager* getUndoManager(bool useUndo = true) const noexcept { return useUndo ? undoManager : nullptr; }

private:
    ComplexDataUIUpdaterBase internalUpdater;
    mutable ReadWriteSpinLock dataLock;
    juce::UndoManager* undoManager = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ComplexDataUIBase)
    JUCE_DECLARE_NON_COPYABLE(ComplexDataUIBase)
};

} // namespace runa
