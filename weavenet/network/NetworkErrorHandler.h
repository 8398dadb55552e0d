#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "weavenet/core/Error.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace weavenet
{

class NodeBase;

/** The errors a network records per node. Listeners of the broadcaster are
    told of (node, error) changes on the message thread; the audio thread
    reads only the atomic entry count. */
class NetworkErrorHandler
{
public:
    /** Passed to removeError(): every code except the connection errors 14 and 17. */
    static constexpr int AllClearable = 27;

    NetworkErrorHandler();
    ~NetworkErrorHandler();

    void addError(NodeBase* n, Error e, const juce::String& message = {});

    /** Removes the entries of the node (every node when null) with that
        code; entries of deleted nodes go as well. */
    void removeError(NodeBase* n, int code = AllClearable);

    juce::String getErrorMessageForNode(NodeBase* n) const;
    juce::String getCurrentErrorMessage() const;

    /** The table text of an error. */
    static juce::String getErrorMessage(Error e);

    /** Safe on any thread. */
    int getNumErrors() const noexcept { return numErrors.load(); }

    /** The errors that stop the network; a node without its modulation
        source (23) outputs 0 and the rest keeps processing. Safe on any thread. */
    int getNumBlockingErrors() const noexcept { return numBlockingErrors.load(); }

    bool hasError(NodeBase* n, int code) const;
    Error getErrorForNode(NodeBase* n) const;

    runa::LambdaBroadcaster<NodeBase*, Error> errorBroadcaster;

private:
    struct Entry
    {
        juce::WeakReference<NodeBase> node;
        Error error;
    };

    juce::String getMessageOf(const Entry* e) const;

    /** With the lock held. */
    void updateCounts();

    Error currentError;
    juce::WeakReference<NodeBase> currentNode;
    juce::String message;
    juce::Array<Entry> entries;
    std::atomic<int> numErrors{0};
    std::atomic<int> numBlockingErrors{0};
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE(NetworkErrorHandler)
};

} // namespace weavenet
