#include "editors/code/TokenCollection.h"

#include "editors/code/ArgumentRanges.h"

namespace mcl
{

namespace
{

struct PriorityThenText
{
    static int compareElements(const TokenCollection::Token* a, const TokenCollection::Token* b)
    {
        if (a->priority != b->priority)
            return a->priority > b->priority ? -1 : 1;

        return a->text.compare(b->text);
    }
};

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

bool TokenCollection::Token::matchesInput(const juce::String& input, const juce::String& code)
{
    const auto i = input.toLowerCase();
    const auto c = code.toLowerCase();
    return input.length() > 2 ? c.contains(i) : c.startsWith(i);
}

TokenCollection::Provider::~Provider() = default;

bool TokenCollection::Provider::shouldAbortRebuild(juce::Thread* thread) const
{
    return thread != nullptr && thread->threadShouldExit();
}

TokenCollection::Listener::~Listener() = default;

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
    // a rebuild in progress finishes; the thread is never killed
    signalThreadShouldExit();
    notify();
    waitForThreadToExit(-1);
    cancelPendingUpdate();
    masterReference.clear();

    const runa::ReadWriteSpinLock::ScopedWriteLock sl(buildLock);
    tokens.clear();
    providers.clear();
}

void TokenCollection::addTokenProvider(Provider* provider)
{
    {
        const runa::ReadWriteSpinLock::ScopedWriteLock sl(buildLock);
        providers.add(provider);
        provider->assignedCollection = this;
    }

    dirty = true;

    if (useBackgroundThread)
        signalRebuild();
}

bool TokenCollection::hasTokenProviders() const
{
    return !providers.isEmpty();
}

void TokenCollection::signalRebuild()
{
    if (!useBackgroundThread)
        return;

    rebuildPending = true;

    if (!isThreadRunning())
        startThread();
    else
        notify();
}

void TokenCollection::run()
{
    while (!threadShouldExit())
    {
        rebuildPending = false;
        dirty = true;
        sendRebuildState(true);
        rebuild();
        sendRebuildState(false);

        if (!rebuildPending)
            wait(-1);
    }
}

void TokenCollection::rebuild()
{
    if (!dirty)
        return;

    const runa::ReadWriteSpinLock::ScopedWriteLock sl(buildLock);
    List newTokens;

    for (auto* p : providers)
        p->addTokens(newTokens);

    PriorityThenText order;
    newTokens.sort(order, true);
    tokens.swapWith(newTokens);
    dirty = false;
    triggerAsyncUpdate();
}

TokenCollection::List TokenCollection::getTokens()
{
    const runa::ReadWriteSpinLock::ScopedReadLock sl(buildLock);
    return tokens;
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
    const juce::ScopedLock sl(listenerLock);
    listeners.removeIf([l](const juce::WeakReference<Listener>& r) { return r.get() == l || r.get() == nullptr; });
}

void TokenCollection::sendRebuildState(bool isRebuilding)
{
    // held during the calls: a listener leaves only after a call to it has returned
    const juce::ScopedLock sl(listenerLock);

    for (auto& l : listeners)
        if (auto* listener = l.get())
            listener->rebuildStateChanged(isRebuilding);
}

void TokenCollection::handleAsyncUpdate()
{
    juce::Array<juce::WeakReference<Listener>> copy;

    {
        const juce::ScopedLock sl(listenerLock);
        copy = listeners;
    }

    for (auto& l : copy)
        if (auto* listener = l.get())
            listener->tokenListWasRebuilt();
}

} // namespace mcl
