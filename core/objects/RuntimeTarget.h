#pragma once

#include <functional>

namespace runtime_target
{

struct source_base;

/** What a node receives to attach itself to a runtime source: the source and
    the functions through which a target attaches, detaches and sends a value
    back. A small value record, copied freely; every function may be empty.
*/
struct connection
{
    using ConnectFunction = bool (*)(source_base* source, void* target);
    using SendBackFunction = void (*)(source_base* source, double value);

    connection() = default;
    connection(const connection&) = default;
    connection& operator=(const connection&) = default;
    virtual ~connection() = default;

    /** Empties the functions and the source. */
    void clear() noexcept;

    /** The source's kind, 0 without a source. */
    int getType() const noexcept;

    /** The source's identity hash, -1 without a source. */
    int getHash() const noexcept;

    /** Attaches the target; without a connect function a connection with a
        source counts as attached at once. False without a source. */
    bool connect(void* target) const;

    /** Detaches the target, with the same rules as connect(). */
    bool disconnect(void* target) const;

    /** Sends a value into the source when there is a send-back function. */
    void sendBack(double value) const;

    ConnectFunction connectFunction = nullptr;
    ConnectFunction disconnectFunction = nullptr;
    SendBackFunction sendBackFunction = nullptr;
    source_base* source = nullptr;
};

/** A connection that names the type of the source's data a target expects. */
template <class T>
struct typed_connection : public connection
{
    using DataType = T;

    typed_connection() = default;
    typed_connection(const connection& other) : connection(other) {}
};

/** Base of the objects that nodes connect to at run time. */
struct source_base
{
    enum Type
    {
        GlobalCable = 2,
        NeuralNetwork = 3
    };

    virtual ~source_base();

    /** The JUCE string hash of the source's id. */
    virtual int getRuntimeHash() const = 0;

    /** The kind of source (see Type). */
    virtual int getType() const = 0;

    /** A connection to this source with empty functions. */
    virtual connection createConnection();
};

/** The index rules of a target: dynamic targets learn the hash of the
    source they expect at run time. */
namespace indexers
{
struct dynamic
{
};
} // namespace indexers

/** The receiving side of runtime connections: told when its connection changed. */
template <class DataType>
struct target_base
{
    virtual ~target_base() = default;

    /** Runs after an accepted connection or disconnection. */
    virtual void onConnectionChange() = 0;
};

/** A target that accepts connections of one source type whose hash equals
    the hash it expects. A new connection replaces the current one (which is
    disconnected first); destroying the target disconnects it. */
template <class Indexer, int SourceType, class DataType>
struct indexable_target : public target_base<DataType>
{
    ~indexable_target() override
    {
        if (currentConnection.source != nullptr)
            currentConnection.disconnect(this);
    }

    /** Offers a connection (add) or asks to drop it (not add). Returns true
        when the target took the change and told itself. */
    bool updateConnection(bool add, const connection& c)
    {
        if (c.getType() != SourceType)
            return false;

        if (!add)
        {
            if (currentConnection.source == nullptr || c.getHash() != currentConnection.getHash())
                return false;

            currentConnection.disconnect(this);
            currentConnection.clear();
            this->onConnectionChange();
            return true;
        }

        if (c.getHash() == currentConnection.getHash() || c.getHash() != expectedHash)
            return false;

        if (currentConnection.source != nullptr)
            currentConnection.disconnect(this);

        currentConnection.clear();

        if (c.connect(this))
            currentConnection = typed_connection<DataType>(c);

        this->onConnectionChange();
        return true;
    }

    /** Expects no source any more and drops the current connection. */
    void disconnectAll()
    {
        expectedHash = -1;

        if (currentConnection.source != nullptr)
            updateConnection(false, currentConnection);
    }

    typed_connection<DataType> currentConnection;
    int expectedHash = -1;
};

/** Holds runtime sources and offers a connection of each, in its order. */
struct source_list
{
    virtual ~source_list();
    virtual void forEachConnection(const std::function<void(const connection&)>& f) = 0;
};

} // namespace runtime_target
