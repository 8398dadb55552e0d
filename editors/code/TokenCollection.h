#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "markdown/MarkdownLink.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <exception>

namespace mcl
{

/** The completion tokens of one editor language, gathered from its
    providers into one list sorted by priority, then text.

    Rebuilds run on the collection's own thread ("TokenRebuildThread") while
    useBackgroundThread is set, else when the owner sets the dirty flag and
    calls rebuild() itself. A rebuild request while a rebuild runs asks that
    one to stop at its next comparison or provider check; the thread then
    starts a fresh run. No caller ever waits for a rebuild and the thread is
    never killed. Listeners hear of a new list on the message thread and of
    the rebuild state on the rebuild thread.
*/
class TokenCollection : public juce::Thread, public juce::AsyncUpdater, public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<TokenCollection>;

    /** One completion: the text matched and shown, its help, colour and priority. */
    class Token : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Token>;

        explicit Token(const juce::String& tokenText) : text(tokenText) {}
        ~Token() override;

        /** The input test on the text, inside the line range (an empty range: every line). */
        virtual bool matches(const juce::String& input, const juce::String& previousToken, int lineNumber) const;

        virtual bool isSameAs(const Token& other) const { return text == other.text; }

        /** The argument ranges of the inserted text. */
        virtual juce::Array<juce::Range<int>> getParameterRanges(const juce::String& input) const;

        virtual runa::MarkdownLink getHelpLink() const { return {}; }

        virtual juce::String getTextToInsert(const juce::String& input) const;

        bool operator==(const Token& other) const { return isSameAs(other) && other.isSameAs(*this); }

        /** Lower case on both sides: contains the input when it is longer than
            two characters, else starts with it. */
        static bool matchesInput(const juce::String& input, const juce::String& code);

        juce::String helpText;
        juce::String text;
        juce::Colour colour{0xffffffff};
        int priority = 0;
        juce::Range<int> lineRange;
    };

    using List = juce::ReferenceCountedArray<Token>;

    /** A source of tokens, owned by the collection it was added to. */
    class Provider
    {
    public:
        virtual ~Provider();

        /** Appends the provider's tokens; runs on the rebuild thread. */
        virtual void addTokens(List& tokens) = 0;

        /** True when a thread is given and was asked to exit, or is the
            collection's thread and a new rebuild was requested. */
        virtual bool shouldAbortRebuild(juce::Thread* thread) const;

        /** Forward to the collection while it exists. */
        void signalRebuild();
        void clearTokens();

        juce::WeakReference<TokenCollection> assignedCollection;
    };

    class Listener
    {
    public:
        virtual ~Listener();

        virtual void tokenListWasRebuilt() = 0;

        /** Called on the rebuild thread. */
        virtual void rebuildStateChanged(bool isRebuilding) { juce::ignoreUnused(isRebuilding); }

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** The two token orders. */
    class Sorter
    {
    public:
        /** Thrown by a comparison once the rebuild should stop. */
        struct AbortException : public std::exception
        {
        };

        explicit Sorter(TokenCollection& c) : collection(c) {}

        /** Priority first (higher first), then text by code point; throws
            AbortException when a provider asks to abort. */
        int compareElements(const Token* a, const Token* b) const;

        /** Sorts the list in place for the input. */
        static void sortForInput(List& list, const juce::String& input);

    private:
        TokenCollection& collection;
    };

    explicit TokenCollection(const juce::Identifier& languageId);
    ~TokenCollection() override;

    /** Takes ownership; the first provider of a background collection starts its thread. */
    void addTokenProvider(Provider* provider);
    bool hasTokenProviders() const;
    void clearTokenProviders();

    /** Asks the rebuild thread for a new list; never waits. */
    void signalRebuild();

    void setEnabled(bool shouldBeEnabled, bool rebuildNow);
    bool isEnabled() const noexcept { return enabled; }

    /** Gathers and sorts the tokens when the list is dirty; any thread. */
    void rebuild();

    /** Empties the list and tells the listeners at once. */
    void clearTokens();

    void setDirty() noexcept { dirty = true; }
    bool isDirty() const noexcept { return dirty; }

    /** True while a run of the rebuild thread is under way. */
    bool isRebuilding() const noexcept { return rebuilding; }

    /** True when a rebuild was asked for that has not begun yet. */
    bool isRestartRequested() const noexcept { return rebuildPending; }

    /** A copy of the current list; waits for a running rebuild. */
    List getTokens();

    /** Whether a token matches, without waiting: false while another thread
        writes the list or a rebuild runs, and after a previous token that
        starts with a digit. */
    bool hasEntries(const juce::String& input, const juce::String& previousToken, int lineNumber);

    /** Sorts the list for the input under the write lock. */
    void sortForInput(const juce::String& input);

    runa::ReadWriteSpinLock& getLock() noexcept { return buildLock; }

    void addListener(Listener* l);
    void removeListener(Listener* l);

    void run() override;
    void handleAsyncUpdate() override;

    /** Rebuilds run on the collection's thread while set; set it before the first provider. */
    bool useBackgroundThread = true;

private:
    juce::Array<juce::WeakReference<Listener>> copyListeners() const;
    void sendRebuildState(bool isRebuilding);

    const juce::Identifier language;
    std::atomic<bool> rebuildPending{false};
    std::atomic<bool> enabled{true};
    std::atomic<bool> rebuilding{false};
    juce::OwnedArray<Provider> providers;
    juce::CriticalSection callLock, listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;
    List tokens;
    std::atomic<bool> dirty{false};
    runa::ReadWriteSpinLock buildLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE(TokenCollection)
    JUCE_DECLARE_NON_COPYABLE(TokenCollection)
};

} // namespace mcl
