/*
 * Provides what chain modules share: listener bookkeeping, emptying a chain and rebuilding it from
 * a saved tree. Modules leave through removeAllIntoDeferredDeletion(), which detaches them from
 * the handler before the main controller's scheduler receives them. They enter through
 * addOrDelete(), which settles ownership whether or not the handler accepts them. The two listener
 * lists hold weak references, each guarded by its own lock.
 */
#include "modules/core/Chain.h"

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/ModuleChangeScheduler.h"

namespace runa
{

namespace chain_cpp_helpers
{
/** Takes p out of the tree's ownership: the main controller deletes it later,
    after its delete listeners were told. */
void handOverForDeletion(Processor* p)
{
    if (auto* mc = p->getMainController())
        mc->getModuleChangeScheduler().scheduleRemove(p);
}

/** Enters a numbered lock's section without the order check, when asked to. */
struct UncheckedLock
{
    // Whether to lock is decided once, here. A null section makes the constructor and the
    // destructor do nothing, so enter and exit stay paired.
    UncheckedLock(MainController* mc, LockHelpers::Type t, bool shouldLock)
        : section(shouldLock && mc != nullptr ? &mc->getLockUnchecked(t) : nullptr)
    {
        if (section != nullptr)
            section->enter();
    }

    ~UncheckedLock()
    {
        if (section != nullptr)
            section->exit();
    }

    // A copy would leave the same section a second time.
    UncheckedLock(const UncheckedLock&) = delete;
    UncheckedLock& operator=(const UncheckedLock&) = delete;

    juce::CriticalSection* section;
};

void addLiving(juce::CriticalSection& lock, juce::Array<juce::WeakReference<Chain::Handler::Listener>>& list,
               Chain::Handler::Listener* l)
{
    if (l == nullptr)
        return;

    // Held over both the search and the add, so two threads cannot enter the same listener twice.
    const juce::ScopedLock sl(lock);

    for (const auto& w : list)
        if (w.get() == l)
            return;

    list.add(l);
}

void removeAll(juce::CriticalSection& lock, juce::Array<juce::WeakReference<Chain::Handler::Listener>>& list,
               Chain::Handler::Listener* l)
{
    const juce::ScopedLock sl(lock);

    // Runs backwards so that a removal does not shift entries still to be checked.
    for (int i = list.size() - 1; i >= 0; --i)
        if (list.getReference(i).get() == l)
            list.remove(i);
}

void notifyAll(juce::CriticalSection& lock, juce::Array<juce::WeakReference<Chain::Handler::Listener>>& list,
               Chain::Handler::EventType t, Processor* p)
{
    // Held during the callbacks, so a removal on another thread waits for the round to end. The
    // lock is re-entrant, so a callback may change the list itself, which is why the size is read
    // again on each pass.
    const juce::ScopedLock sl(lock);

    for (int i = 0; i < list.size(); ++i)
        if (auto* l = list.getReference(i).get())
            l->handlerChanged(t, p);
}
} // namespace chain_cpp_helpers

//==============================================================================
Chain::Handler::Listener::~Listener()
{
    // Turns the weak references to this listener into null, which notifyAll() skips.
    masterReference.clear();
}

Chain::Handler::~Handler() = default;

void Chain::Handler::moveProcessor(Processor*, int) {}

bool Chain::Handler::addOrDelete(Processor* newProcessor)
{
    // add() returns nothing, so acceptance is established by looking for the pointer in the list
    // afterwards. A null module is never accepted and deleting it has no effect.
    add(newProcessor, nullptr);

    for (int i = 0; i < getNumProcessors(); ++i)
        if (getProcessor(i) == newProcessor)
            return true;

    delete newProcessor;
    return false;
}

void Chain::Handler::addListener(Listener* l)
{
    chain_cpp_helpers::addLiving(listenerLock, listeners, l);
}

void Chain::Handler::removeListener(Listener* l)
{
    chain_cpp_helpers::removeAll(listenerLock, listeners, l);
}

void Chain::Handler::addSecondaryListener(Listener* l)
{
    chain_cpp_helpers::addLiving(secondaryListenerLock, secondaryListeners, l);
}

void Chain::Handler::removeSecondaryListener(Listener* l)
{
    chain_cpp_helpers::removeAll(secondaryListenerLock, secondaryListeners, l);
}

void Chain::Handler::notifyListeners(EventType t, Processor* p)
{
    chain_cpp_helpers::notifyAll(listenerLock, listeners, t, p);
}

void Chain::Handler::notifySecondaryListeners(EventType t, Processor* p)
{
    chain_cpp_helpers::notifyAll(secondaryListenerLock, secondaryListeners, t, p);
}

void Chain::Handler::clearAsync(Processor* parent)
{
    if (parent != nullptr)
    {
        auto* mc = parent->getMainController();
        // Read before the flag is cleared below, since it decides whether the two locks are
        // requested.
        const bool wasLive = parent->isLive();

        LockHelpers::SafeLock iteratorLock(mc, LockHelpers::Type::IteratorLock, wasLive);
        LockHelpers::SafeLock audioLock(mc, LockHelpers::Type::AudioLock, wasLive);

        // Only destructors clear a chain and they cannot skip it: a refused
        // lock is taken unchecked (the iterator lock may go inside the audio lock).
        chain_cpp_helpers::UncheckedLock iteratorFallback(mc, LockHelpers::Type::IteratorLock,
                                                          iteratorLock.isRefused());
        chain_cpp_helpers::UncheckedLock audioFallback(mc, LockHelpers::Type::AudioLock, audioLock.isRefused());

        parent->setLive(false);
    }

    // The locks ended with the block above, so the modules are removed without them and after the
    // parent stopped being live.
    removeAllIntoDeferredDeletion();
}

void Chain::Handler::removeAllIntoDeferredDeletion(MainController* mc)
{
    // Taken once as an upper bound, because the list shrinks while the first module is removed
    // again and again.
    const int numToRemove = getNumProcessors();

    for (int i = 0; i < numToRemove; ++i)
    {
        auto* p = getProcessor(0);

        if (p == nullptr)
            break;

        // The module must survive its removal, since the scheduler is given the same pointer just
        // below.
        remove(p, false);

        // a refused removal leaves the module with the chain, which still owns it
        if (getNumProcessors() > 0 && getProcessor(0) == p)
            break;

        // Reached only after the module has left the front of the list, so a module the chain
        // still holds is not scheduled for deletion.
        if (mc != nullptr)
            mc->getModuleChangeScheduler().scheduleRemove(p);
        else
            chain_cpp_helpers::handOverForDeletion(p);
    }
}

//==============================================================================
bool Chain::rebuildChildren(const juce::ValueTree& childProcessors)
{
    auto* m = getParentProcessor();
    auto* h = getHandler();
    auto* f = getFactoryType();

    if (m == nullptr || h == nullptr)
        return false;

    auto* mc = m->getMainController();
    // Remembered because removing the modules may change the flag; it is put back below under the
    // iterator lock and then the audio lock.
    const bool wasLive = m->isLive();

    h->removeAllIntoDeferredDeletion();

    if (m->isLive() != wasLive)
    {
        LockHelpers::SafeLock iteratorLock(mc, LockHelpers::Type::IteratorLock);
        LockHelpers::SafeLock audioLock(mc, LockHelpers::Type::AudioLock);

        // Giving up here does not undo the removal above.
        if (iteratorLock.isRefused() || audioLock.isRefused())
            return false;

        m->setLive(wasLive);
    }

    static const juce::Identifier processorType("Processor");
    static const juce::Identifier typeId("Type");
    static const juce::Identifier idId("ID");

    for (int i = 0; i < childProcessors.getNumChildren(); ++i)
    {
        // Read again on each pass, since it grows with each module added. With 2 fixed chains and
        // 5 entries, entries 0 and 1 are skipped, entry 2 is created while n is 2, entry 3 while n
        // is 3, and so on.
        const int n = m->getNumChildren();
        const auto child = childProcessors.getChild(i);

        // the fixed internal chains take the first places
        if (child.getType() != processorType || i < n)
            continue;

        const auto id = child.getProperty(idId).toString();
        const auto typeText = child.getProperty(typeId, "").toString();
        // An empty text becomes the null identifier directly, because JUCE asserts when an
        // Identifier is built from an empty string.
        const auto type = typeText.isEmpty() ? juce::Identifier() : juce::Identifier(typeText);

        // A missing factory, a missing type and a factory that returns null all lead to the same
        // exit. Modules added by earlier passes stay in the chain.
        auto* p = (f != nullptr && type.isValid()) ? f->createProcessor(type, id) : nullptr;

        if (p == nullptr)
        {
            DBG("The Processor (" + type.toString() + ") " + id + "could not be generated. Skipping!");
            return false;
        }

        // On refusal p is already deleted, so the message uses only the type and ID read from the
        // tree.
        if (!h->addOrDelete(p))
        {
            DBG("The Processor (" + type.toString() + ") " + id + " was refused by its chain. Skipping!");
            return false;
        }
    }

    // An entry skipped for its tag adds no module: if entry 3 of the 5 above were not a Processor,
    // the chain would end with 4 children and the result would be false.
    return childProcessors.getNumChildren() == m->getNumChildren();
}

} // namespace runa
