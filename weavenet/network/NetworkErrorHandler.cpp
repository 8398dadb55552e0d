/*
 * Keeps a list of node errors behind one lock, with at most one entry per live node, and derives
 * the atomic counts, the current error and the message texts from it. Both addError() and
 * removeError() change the list, refresh the counts while still holding the lock and broadcast
 * once it is released. The getters take the same lock and turn an entry into text through
 * getMessageOf(), which falls back on the table in getErrorMessage(). Nodes are held weakly, so an
 * entry can outlive its node until the next removeError() sweeps it out.
 */
#include "weavenet/network/NetworkErrorHandler.h"

#include "weavenet/node/NodeBase.h"

namespace weavenet
{

NetworkErrorHandler::NetworkErrorHandler() = default;

NetworkErrorHandler::~NetworkErrorHandler() = default;

void NetworkErrorHandler::addError(NodeBase* n, Error e, const juce::String& newMessage)
{
    bool notify = false;

    {
        const juce::ScopedLock sl(lock);
        message = newMessage;

        // A node that already has an entry gets its error replaced in place, so the entry count
        // stays the same.
        for (auto& entry : entries)
        {
            if (entry.node.get() == n)
            {
                entry.error = e;
                updateCounts();
                return;
            }
        }

        entries.add({n, e});
        updateCounts();
        currentError = e;
        currentNode = n;
        // Decided under the lock but acted on after it, so the broadcaster is not entered with the
        // lock held.
        notify = errorBroadcaster.getNumListeners() > 0;
    }

    if (notify)
        errorBroadcaster.sendMessage(juce::sendNotificationAsync, n, e);
}

// Recounts from scratch, so the counts cannot drift from the list. Three entries of which one is a
// ContextError store 3 and 2.
void NetworkErrorHandler::updateCounts()
{
    int blocking = 0;

    for (const auto& entry : entries)
        blocking += entry.error.error != Error::ContextError ? 1 : 0;

    numErrors.store(entries.size());
    numBlockingErrors.store(blocking);
}

// Drops the matching entries in one pass, makes the last remaining entry the current error and
// broadcasts that one. If nothing was dropped, no message goes out.
void NetworkErrorHandler::removeError(NodeBase* n, int code)
{
    bool removed = false;
    NodeBase* notifyNode = nullptr;
    Error notifyError;

    {
        const juce::ScopedLock sl(lock);
        // Cleared even when no entry matches; from here on the texts come from the table until
        // addError() brings a new message.
        message = {};

        // The index moves on only when an entry is kept: after removing entry 1 of three, the
        // former entry 2 sits at 1 and must be looked at next.
        for (int i = 0; i < entries.size();)
        {
            const auto& entry = entries.getReference(i);
            auto* en = entry.node.get();
            const auto c = entry.error.error;

            // AllClearable skips the two connection errors, but passing one of their codes
            // explicitly still removes it.
            const bool codeMatches = c == code || (code == AllClearable && c != Error::WrongControlType &&
                                                   c != Error::IllegalBypassConnection);

            if (en == nullptr || (codeMatches && (n == nullptr || en == n)))
            {
                entries.remove(i);
                removed = true;

                if (entries.size() > 2)
                    entries.minimiseStorageOverheads();
            }
            else
                ++i;
        }

        updateCounts();

        if (!removed)
            return;

        // An empty list resets the current error, so listeners receive a null node with a default
        // Error as the sign that all is cleared.
        if (entries.isEmpty())
        {
            currentError = {};
            currentNode = nullptr;
        }
        else
        {
            // Entries are appended in order, so with errors added for A, B and C, removing C's
            // makes B's current again.
            currentError = entries.getLast().error;
            currentNode = entries.getLast().node;
        }

        // Copied while the lock is held, since the broadcast below runs without it.
        notifyNode = currentNode.get();
        notifyError = currentError;

        if (errorBroadcaster.getNumListeners() == 0)
            return;
    }

    errorBroadcaster.sendMessage(juce::sendNotificationAsync, notifyNode, notifyError);
}

// Expects the caller to hold the lock, as it reads the shared message. A deleted node or code 0
// gives an empty string; a stored message takes precedence over the table text.
juce::String NetworkErrorHandler::getMessageOf(const Entry* e) const
{
    if (e == nullptr)
        return {};

    auto* n = e->node.get();

    if (n == nullptr || e->error.error == 0)
        return {};

    return n->getCachedId() + " - " + (message.isNotEmpty() ? message : getErrorMessage(e->error));
}

juce::String NetworkErrorHandler::getErrorMessageForNode(NodeBase* n) const
{
    const juce::ScopedLock sl(lock);

    // A null node matches the first entry, so it returns the text of the oldest recorded error.
    for (const auto& e : entries)
        if (n == nullptr || e.node.get() == n)
            return getMessageOf(&e);

    return {};
}

juce::String NetworkErrorHandler::getCurrentErrorMessage() const
{
    const juce::ScopedLock sl(lock);
    // A temporary entry lets the current error go through the same formatting; with no current
    // node the result is empty.
    Entry e{currentNode, currentError};
    return getMessageOf(&e);
}

bool NetworkErrorHandler::hasError(NodeBase* n, int code) const
{
    const juce::ScopedLock sl(lock);

    for (const auto& e : entries)
        if (e.node.get() == n && e.error.error == code)
            return true;

    return false;
}

Error NetworkErrorHandler::getErrorForNode(NodeBase* n) const
{
    const juce::ScopedLock sl(lock);

    for (const auto& e : entries)
        if (e.node.get() == n)
            return e.error;

    return {};
}

juce::String NetworkErrorHandler::getErrorMessage(Error e)
{
    const juce::String stars("**");
    const auto mismatch = [&](const juce::String& title) {
        return stars + title + "**:  \n`" + juce::String(e.actual) + "` (expected: `" + juce::String(e.expected) + "`)";
    };
    // Unpacks a version stored as one integer with three digits each for the last two parts:
    // 2054001 becomes 2.54.1.
    const auto version = [](int v)
    { return juce::String(v / 1000000) + "." + juce::String((v / 1000) % 1000) + "." + juce::String(v % 1000); };

    switch (e.error)
    {
    case Error::NoError:
        return {};
    case Error::NoSuitableParent:
        return "Can't find suitable parent node";
    case Error::ChannelMismatch:
        return mismatch("Channel amount mismatch");
    case Error::BlockSizeMismatch:
        return mismatch("Blocksize mismatch");
    case Error::IllegalFrameCall:
        return stars + "Can't be used in frame processing context";
    case Error::IllegalBlockSize:
        return stars + "Illegal block size: " + juce::String(e.actual);
    case Error::SampleRateMismatch:
        return mismatch("Samplerate mismatch");
    case Error::InitialisationError:
        return "Initialisation error";
    case Error::TooManyChildNodes:
        return stars + "Number of child nodes (" + juce::String(e.actual) + ") exceed channels (" +
               juce::String(e.expected) + ").";
    case Error::TooManyModulationSources:
        return stars + "Number of modulation sources (" + juce::String(e.actual) + ") exceed limit (" +
               juce::String(e.expected) + ").";
    // This code carries a position instead of a mismatch: the line is in expected, the column in
    // actual.
    case Error::CompilationFailed:
        return stars + "Compilation error** at Line " + juce::String(e.expected) + ", Column " + juce::String(e.actual);
    case Error::NodeDebugged:
        return "Node is being debugged";
    case Error::BufferReused:
        return "Buffer used multiple times";
    // Here actual selects the reason; values other than 1 and 2 have no text.
    case Error::WrongControlType:
        if (e.actual == 1)
            return "The OpType is not SetValue\n(use control.pma instead)";
        if (e.actual == 2)
            return "The Converter is not identity\n(use the control.xfader instead)";
        return {};
    case Error::IllegalPolyphony:
        return "Can't use this node in a polyphonic network";
    case Error::IllegalMonophony:
        return "Can't use this node in a monophonic network";
    case Error::IllegalBypassConnection:
        return "Use a `container.soft_bypass` node";
    case Error::CompilationBlocked:
        return "Can't compile networks with this node. Uncheck the `AllowCompilation` flag to remove the error.";
    case Error::FaustDisabled:
        return "Faust is disabled. Enable faust and recompile Runa.";
    // Both channel counts are packed into actual as inputs * 1000 + outputs, so 2004 reads as 2
    // inputs and 4 outputs.
    case Error::FaustChannelMismatch:
        return stars + "Faust node channel mismatch. Expected channels: `" + juce::String(e.expected) + "`" +
               "  \nActual input channels: `" + juce::String(e.actual / 1000) + "`" + "  \nActual output channels: `" +
               juce::String(e.actual % 1000) + "`";
    case Error::FaustVersionTooOld:
        return stars + "Your Faust version is too old (" + version(e.actual) + "). " +
               "Min required version: " + version(e.expected) + ". ";
    case Error::CloneMismatch:
        return "Clone container must have equal child nodes";
    case Error::UnscaledModRangeMismatch:
        return stars + "Unscaled mod range mismatch.  \n> Copy range to source";
    case Error::UncompiledThirdPartyNode:
        return stars + "Uncompiled Third Party Node. Export the DLL and restart Runa to load this node.";
    case Error::NoGlobalRoutingManager:
        return "No global routing manager present.";
    default:
        return mismatch("");
    }
}

} // namespace weavenet
