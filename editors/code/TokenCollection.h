#pragma once

#include "core/threads/ReadWriteSpinLock.h"
#include "markdown/MarkdownLink.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>

namespace mcl
{

/** The completion tokens of one editor language, gathered from its
    providers into one sorted list (higher priority first, then by text).
    Rebuilds run on the collection's own thread ("TokenRebuildThread")
    while useBackgroundThread is set, else when the owner calls rebuild().
    Listeners hear of a new list on the message thread and of the rebuild
    state on the rebuild thread.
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

        virtual juce::String getTextToInsert(const juce::String&) const { return text; }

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

        virtual void addTokens(List& tokens) = 0;

        /** True when a thread is given and was asked to exit. */
        virtual bool shouldAbortRebuild(juce::Thread* thread) const;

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

    explicit TokenCollection(const juce::Identifier& languageId);
    ~TokenCollection() override;

    const juce::Identifier& getLanguage() const noexcept { return language; }

    /** Takes ownership; the first provider of a background collection starts its thread. */
    void addTokenProvider(Provider* provider);
    bool hasTokenProviders() const;

    /** Asks the rebuild thread for a new list; nothing without it. */
    void signalRebuild();

    /** Gathers and sorts the tokens when the list is dirty; any thread. */
    void rebuild();

    void setDirty() noexcept { dirty = true; }
    bool isDirty() const noexcept { return dirty; }

    /** A copy of the current list. */
    List getTokens();

    /** Guards the providers and the token list. */
    runa::ReadWriteSpinLock& getLock() noexcept { return buildLock; }

    /** The list itself, for readers that hold the lock. */
    const List& getTokensUnlocked() const noexcept { return tokens; }

    void addListener(Listener* l);
    void removeListener(Listener* l);

    void run() override;
    void handleAsyncUpdate() override;

    /** Rebuilds run on the collection's thread while set; set it before the first provider. */
    bool useBackgroundThread = true;

private:
    void sendRebuildState(bool isRebuilding);

    const juce::Identifier language;
    std::atomic<bool> rebuildPending{false};
    juce::OwnedArray<Provider> providers;
    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;
    List tokens;
    std::atomic<bool> dirty{false};
    runa::ReadWriteSpinLock buildLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE(TokenCollection)
    JUCE_DECLARE_NON_COPYABLE(TokenCollection)
};

} // namespace mcl
