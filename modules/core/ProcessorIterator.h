#pragma once

#include "frontend/LockHelpers.h"
#include "modules/core/Processor.h"

#include <juce_core/juce_core.h>

namespace runa
{

/** A snapshot of the modules of one kind in a subtree.

    The constructor lists the root (when it is of the kind) and then each
    child in index order with its own subtree, so the list is in pre-order:
    a module before its descendants, siblings in index order. Every child is
    descended into, whatever its kind. The list holds weak references and is
    built under the main controller's iterator lock (lock 3); it is walked
    without the lock, and modules deleted meanwhile are skipped.

    ModuleType is Processor for all modules, or any class a module may also
    be (EffectProcessor, EnvelopeModulator, ProcessorWithExternalData, ...).
*/
template <class ModuleType = Processor>
class ProcessorIterator
{
public:
    /** Builds the list; with useLock the iterator lock is held meanwhile
        (nothing is taken when the calling thread already owns it). A caller
        that breaks the lock order gets an empty list. */
    explicit ProcessorIterator(Processor* root, bool useLock = true)
    {
        if (root == nullptr)
            return;

        const LockHelpers::SafeLock sl(root->getMainController(), LockHelpers::Type::IteratorLock, useLock);

        if (!sl.isRefused())
            addProcessorWithChildren(root);
    }

    /** The next listed module that still exists, null at the end (and on
        every later call). */
    ModuleType* getNextProcessor()
    {
        while (position < processors.size())
        {
            if (auto* p = processors.getReference(position++).get())
                if (auto* typed = dynamic_cast<ModuleType*>(p))
                    return typed;
        }

        return nullptr;
    }

    /** The listed modules that still exist, in list order. */
    juce::Array<juce::WeakReference<Processor>> getLivingProcessors() const
    {
        juce::Array<juce::WeakReference<Processor>> result;

        for (const auto& w : processors)
            if (w.get() != nullptr)
                result.add(w);

        return result;
    }

private:
    void addProcessorWithChildren(Processor* p)
    {
        if (p == nullptr)
            return;

        if (dynamic_cast<ModuleType*>(p) != nullptr)
            processors.add(juce::WeakReference<Processor>(p));

        // the count is read again after each child
        for (int i = 0; i < p->getNumChildren(); ++i)
            addProcessorWithChildren(p->getChild(i));
    }

    juce::Array<juce::WeakReference<Processor>> processors;
    int position = 0;

    JUCE_DECLARE_NON_COPYABLE(ProcessorIterator)
};

} // namespace runa
