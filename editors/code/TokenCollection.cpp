/*
 * Keeps the completion tokens of a language in one sorted list that a background thread refills
 * from the registered providers. signalRebuild() sets an atomic flag and wakes run(), which clears
 * the flag and calls rebuild(); that gathers and sorts under the write side of buildLock, swaps
 * the list in and posts an async update that reaches the listeners through handleAsyncUpdate().
 * The comparisons poll the same flag, so a new request cuts a running sort short. Readers take the
 * read side of the lock, and hasEntries() gives up rather than block.
 */
#include "editors/code/TokenCollection.h"

#include "editors/code/ArgumentRanges.h"

#include <cstring>
#include <vector>

namespace mcl
{

namespace
{

/** Code-point order: the byte order of UTF-8 texts. */
int compareText(const juce::String& a, const juce::String& b)
{
    return std::strcmp(a.toRawUTF8(), b.toRawUTF8());
}

} // namespace

TokenCollection::Token::~Token() = default;

bool TokenCollection::Token::matches(const juce::String& input, const juce::String&, int lineNumber) const
{
    return matchesInput(input, text) && (lineRange.isEmpty() || lineRange.contains(lineNumber));
}

juce::Array<juce::Range<int>> TokenCollection::Token::getParameterRanges(const juce::String& input) const
{
    return getArgumentRanges(getTextToInsert(input));
}

juce::String TokenCollection::Token::getTextToInsert(const juce::String&) const
{
    return text;
}

// With three characters "ote" finds noteOn, while the two characters "ot" do not. An empty input
// is a prefix of every text and matches all.
bool TokenCollection::Token::matchesInput(const juce::String& input, const juce::String& code)
{
    // compared character by character in lower case, without lower-case copies
    return input.length() > 2 ? code.containsIgnoreCase(input) : code.startsWithIgnoreCase(input);
}

//==============================================================================

TokenCollection::Provider::~Provider() = default;

bool TokenCollection::Provider::shouldAbortRebuild(juce::Thread* thread) const
{
    if (thread == nullptr)
        return false;

    if (thread->threadShouldExit())
        return true;

    // A pending request counts only for the collection's own thread; another thread stops on its
    // exit flag alone.
    auto* c = assignedCollection.get();
    return c != nullptr && static_cast<juce::Thread*>(c) == thread && c->isRestartRequested();
}

void TokenCollection::Provider::signalRebuild()
{
    if (auto* c = assignedCollection.get())
        c->signalRebuild();
}

void TokenCollection::Provider::clearTokens()
{
    if (auto* c = assignedCollection.get())
        c->clearTokens();
}

TokenCollection::Listener::~Listener()
{
    masterReference.clear();
}

//==============================================================================

int TokenCollection::Sorter::compareElements(const Token* a, const Token* b) const
{
    auto* thread = static_cast<juce::Thread*>(&collection);

    if (collection.isRestartRequested() || thread->threadShouldExit())
        throw AbortException();

    for (auto* p : collection.providers)
        if (p->shouldAbortRebuild(thread))
            throw AbortException();

    if (a->priority != b->priority)
        return a->priority > b->priority ? -1 : 1;

    return compareText(a->text, b->text);
}

// Puts tokens whose text contains the input first; within such a group priorities of exactly -100
// go last, then a prefix match, the higher priority and the text decide. For "no", note (priority
// 0) comes before xno (50), and now (-100) comes after both. Unlike matchesInput(), these tests
// are case-sensitive, so Note does not count as containing "no".
void TokenCollection::Sorter::sortForInput(List& list, const juce::String& input)
{
    if (list.size() < 2)
        return;

    // the text tests of the order once per token, not once per comparison
    struct Keyed
    {
        Token* token;
        bool contains, startsWith, documentWord;
    };

    std::vector<Keyed> order;
    order.reserve((size_t)list.size());

    for (auto* t : list)
        order.push_back({t, t->text.contains(input), t->text.startsWith(input), t->priority == -100});

    std::stable_sort(order.begin(), order.end(),
                     [](const Keyed& a, const Keyed& b)
                     {
                         if (a.contains != b.contains)
                             return a.contains;

                         if (a.documentWord != b.documentWord)
                             return b.documentWord;

                         if (a.startsWith != b.startsWith)
                             return a.startsWith;

                         if (a.token->priority != b.token->priority)
                             return a.token->priority > b.token->priority;

                         return compareText(a.token->text, b.token->text) < 0;
                     });

    List sorted;
    sorted.ensureStorageAllocated((int)order.size());

    for (const auto& k : order)
        sorted.add(k.token);

    list.swapWith(sorted);
}

//==============================================================================

TokenCollection::TokenCollection(const juce::Identifier& languageId)
    : juce::Thread("TokenRebuildThread"), language(languageId)
{
    // the weak-reference master is made here, before providers or other threads take references
    juce::WeakReference<TokenCollection> self(this);
    juce::ignoreUnused(self);
}

TokenCollection::~TokenCollection()
{
    // a running rebuild stops at its next check; the thread is never killed
    signalThreadShouldExit();
    // run() may be asleep in wait(-1); the exit flag is set first so that it finds the flag on
    // waking.
    notify();
    waitForThreadToExit(-1);
    // Comes after the thread has ended, because a last rebuild on it could still post an update.
    cancelPendingUpdate();
    // From here the providers' assignedCollection reads null, so a provider that signals while it
    // is being deleted below does nothing.
    masterReference.clear();

    const runa::ReadWriteSpinLock::ScopedWriteLock sl(buildLock);
    tokens.clear();

    {
        const juce::ScopedLock ll(listenerLock);
        listeners.clear();
    }

    providers.clear();
}

void TokenCollection::addTokenProvider(Provider* provider)
{
    bool first = false;

    {
        const runa::ReadWriteSpinLock::ScopedWriteLock sl(buildLock);
        first = providers.isEmpty();
        providers.add(provider);
        provider->assignedCollection = this;
    }

    // Lets a rebuild() call by the owner go ahead when no background thread is used. A later
    // provider on a background collection only sets this flag, and hasEntries() answers false
    // until a rebuild clears it.
    dirty = true;

    // the provider is in place before the first run starts
    if (first && useBackgroundThread)
        signalRebuild();
}

bool TokenCollection::hasTokenProviders() const
{
    return !providers.isEmpty();
}

void TokenCollection::clearTokenProviders()
{
    // Keeps a rebuild from calling a provider while it is being deleted. The listeners are not
    // called here, unlike in clearTokens().
    const runa::ReadWriteSpinLock::ScopedWriteLock sl(buildLock);

    for (int i = providers.size(); --i >= 0;)
        providers.remove(i);

    providers.clear(true);
    tokens.clear();
    tokens.minimiseStorageOverheads();
}

void TokenCollection::signalRebuild()
{
    if (!enabled || !useBackgroundThread)
        return;

    // a request made before the thread has begun its run is already served by it
    if (rebuildPending.exchange(true))
        return;

    // a running rebuild sees the flag at its next comparison and makes way for a fresh run
    if (!isThreadRunning())
        startThread();

    notify();
}

void TokenCollection::setEnabled(bool shouldBeEnabled, bool rebuildNow)
{
    if (enabled == shouldBeEnabled)
        return;

    enabled = shouldBeEnabled;

    if (shouldBeEnabled && rebuildNow && !rebuilding)
        signalRebuild();
}

void TokenCollection::run()
{
    while (!threadShouldExit())
    {
        if (!rebuildPending)
        {
            // A notify() that comes between the test above and this call is not lost: the thread's
            // event stays signalled until a wait takes it.
            wait(-1);
            continue;
        }

        // a request that comes before this point is served by this run
        rebuilding = true;
        // Cleared after rebuilding is set, so an accepted request shows in at least one of the two
        // flags, and before rebuild(), where a flag still set would abort the first comparison.
        rebuildPending = false;
        dirty = true;
        sendRebuildState(true);
        rebuild();
        sendRebuildState(false);
        rebuilding = false;
    }
}

void TokenCollection::rebuild()
{
    if (!dirty)
        return;

    List oldTokens;

    {
        const runa::ReadWriteSpinLock::ScopedWriteLock sl(buildLock);
        List newTokens;

        for (auto* p : providers)
            p->addTokens(newTokens);

        // sorted as raw pointers: an abort leaves the gathered list as it was, every token once
        if (newTokens.size() > 1)
        {
            // newTokens holds the references while these pointers are sorted. After an abort the
            // unsorted tokens are still published below; if a new request caused it, run() gathers
            // them afresh.
            std::vector<Token*> order(newTokens.begin(), newTokens.end());
            const Sorter sorter(*this);

            try
            {
                std::sort(order.begin(), order.end(),
                          [&sorter](const Token* a, const Token* b) { return sorter.compareElements(a, b) < 0; });

                List sorted;
                sorted.ensureStorageAllocated((int)order.size());

                for (auto* t : order)
                    sorted.add(t);

                newTokens.swapWith(sorted);
            }
            catch (const Sorter::AbortException&)
            {
            }
        }

        oldTokens.swapWith(tokens);
        tokens.swapWith(newTokens);
        triggerAsyncUpdate();
        dirty = false;

        // the old list goes last token first
        for (int i = oldTokens.size(); --i >= 0;)
            oldTokens.remove(i);
    }
}

void TokenCollection::clearTokens()
{
    {
        const runa::ReadWriteSpinLock::ScopedWriteLock sl(buildLock);
        dirty = false;
        tokens.clear();
        // An update still queued is dropped, as the listeners are told directly below.
        cancelPendingUpdate();
    }

    // The write lock is released by now, so a listener can call getTokens() from its callback.
    for (auto& l : copyListeners())
        if (auto* listener = l.get())
            listener->tokenListWasRebuilt();
}

TokenCollection::List TokenCollection::getTokens()
{
    const runa::ReadWriteSpinLock::ScopedReadLock sl(buildLock);
    return tokens;
}

bool TokenCollection::hasEntries(const juce::String& input, const juce::String& previousToken, int lineNumber)
{
    // An empty previousToken yields character 0 here, which is no digit, and goes on to the
    // search.
    if (juce::CharacterFunctions::isDigit(previousToken[0]))
        return false;

    const runa::ReadWriteSpinLock::ScopedTryReadLock sl(buildLock);

    if (!sl.isLocked())
        return false;

    for (auto* t : tokens)
    {
        // run() sets rebuilding before rebuild() asks for the write lock, so a long scan ends
        // early and lets the writer in.
        if (dirty || rebuilding)
            return false;

        if (t->matches(input, previousToken, lineNumber))
            return true;
    }

    return false;
}

void TokenCollection::sortForInput(const juce::String& input)
{
    const runa::ReadWriteSpinLock::ScopedWriteLock sl(buildLock);
    Sorter::sortForInput(tokens, input);
}

void TokenCollection::addListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);

    for (auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add(l);
}

void TokenCollection::removeListener(Listener* l)
{
    // waits for a rebuild-state call to the listener that is under way
    const juce::ScopedLock cl(callLock);
    // Same lock order as in sendRebuildState(), callLock first, so the two cannot deadlock.
    // juce::CriticalSection is re-entrant, so a listener may remove itself from within
    // rebuildStateChanged(). Entries whose listener has died are dropped as well.
    const juce::ScopedLock sl(listenerLock);
    listeners.removeIf([l](const juce::WeakReference<Listener>& r) { return r.get() == l || r.get() == nullptr; });
}

juce::Array<juce::WeakReference<TokenCollection::Listener>> TokenCollection::copyListeners() const
{
    const juce::ScopedLock sl(listenerLock);
    return listeners;
}

void TokenCollection::sendRebuildState(bool isRebuilding)
{
    for (auto& l : copyListeners())
    {
        // a listener leaves under the call lock, so one still listed stays alive through its call
        const juce::ScopedLock cl(callLock);

        {
            const juce::ScopedLock sl(listenerLock);

            if (!listeners.contains(l))
                continue;
        }

        if (auto* listener = l.get())
            listener->rebuildStateChanged(isRebuilding);
    }
}

void TokenCollection::handleAsyncUpdate()
{
    for (auto& l : copyListeners())
        if (auto* listener = l.get())
            listener->tokenListWasRebuilt();
}

} // namespace mcl
