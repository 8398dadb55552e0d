#pragma once

#include "modules/core/FactoryType.h"
#include "modules/core/Processor.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** The interface of modules whose dynamic children can be added, removed and
    reordered at run time. A chain module derives from Processor and Chain;
    it creates its handler and its factory type in its constructor and, in its
    destructor, first calls getHandler()->clearAsync(this).

    Both bases have a getParentProcessor(): a chain class that overrides
    Chain's adds `using Processor::getParentProcessor;` to keep the other.
*/
class Chain
{
public:
    /** Owns the list operations of a chain and tells listeners about them.

        Implementations, when they add a module: set its parent link
        (setParentProcessor), its live flag (the chain's) and install the
        chain factory's constrainer on its fixed chains
        (setConstrainerForFixedChains). Changes of a live chain take the main
        controller's iterator lock and then its audio lock.
    */
    class Handler
    {
    public:
        class Listener
        {
        public:
            enum EventType
            {
                ProcessorAdded = 0,     ///< a module was added
                ProcessorDeleted,       ///< a module is being removed (sent before the removal)
                ProcessorBypassChanged, ///< a child's bypass state changed
                Cleared                 ///< the list was cleared (null is passed)
            };

            virtual ~Listener();

            virtual void handlerChanged(EventType t, Processor* p) = 0;

        private:
            JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
        };

        using EventType = Listener::EventType;

        Handler() = default;

        /** Destroys both listener lists. */
        virtual ~Handler();

        /** Inserts before sibling, at the end when it is null. A handler may
            refuse a module; it then stays with the caller. */
        virtual void add(Processor* newProcessor, Processor* sibling) = 0;

        /** Adds the module and keeps it when the handler took it; deletes it
            and returns false when the handler refused it. */
        bool addOrDelete(Processor* newProcessor);

        virtual void remove(Processor* processorToBeRemoved, bool deleteProcessor = true) = 0;

        virtual Processor* getProcessor(int index) = 0;
        virtual const Processor* getProcessor(int index) const = 0;

        /** Does nothing by default. */
        virtual void moveProcessor(Processor* p, int delta);

        virtual int getNumProcessors() const = 0;

        virtual void clear() = 0;

        /** Each adds a weak reference unless the listener is listed, or removes
            every entry of it, under the list's lock. */
        void addListener(Listener* l);
        void removeListener(Listener* l);
        void addSecondaryListener(Listener* l);
        void removeSecondaryListener(Listener* l);

        /** handlerChanged() on every living listener of the list, in list
            order, holding the list's lock. */
        void notifyListeners(EventType t, Processor* p);
        void notifySecondaryListeners(EventType t, Processor* p);

        /** With a parent: takes the iterator lock then the audio lock (each
            only while the parent is live) and clears the parent's live flag.
            Then removes every module without deleting it and hands it to the
            main controller's deferred deletion. */
        void clearAsync(Processor* parent);

        /** Removes every module without deleting it and hands it to the
            deferred deletion of mc, or of the module's own main controller
            when mc is null. */
        void removeAllIntoDeferredDeletion(MainController* mc = nullptr);

    private:
        juce::CriticalSection listenerLock;
        juce::Array<juce::WeakReference<Listener>> listeners;

        juce::CriticalSection secondaryListenerLock;
        juce::Array<juce::WeakReference<Listener>> secondaryListeners;

        JUCE_DECLARE_NON_COPYABLE(Handler)
    };

    /** The chain's own Processor side. */
    virtual Processor* getParentProcessor() = 0;
    virtual const Processor* getParentProcessor() const = 0;

    virtual Handler* getHandler() = 0;
    virtual const Handler* getHandler() const = 0;

    virtual ~Chain() = default;

    /** Takes ownership; the previous factory is deleted. */
    virtual void setFactoryType(FactoryType* newFactoryType) = 0;

    virtual FactoryType* getFactoryType() const = 0;

    /** Recreates the dynamic children from a "ChildProcessors" tree through the
        factory (old ones go to the deferred deletion first). Returns whether
        the tree has exactly as many children as the chain has now; false also
        when a type could not be created (the rebuild stops there). */
    bool rebuildChildren(const juce::ValueTree& childProcessors);
};

} // namespace runa
