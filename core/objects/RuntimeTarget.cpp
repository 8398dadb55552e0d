/*
 * Forwards a connection's calls to the functions it holds, with the source as first argument. The
 * source pointer decides: without it the queries give fixed values and nothing is called. It is a
 * plain pointer that owns nothing, so the source has to outlive the connections naming it.
 */
#include "core/objects/RuntimeTarget.h"

namespace runtime_target
{

void connection::clear() noexcept
{
    connectFunction = nullptr;
    disconnectFunction = nullptr;
    sendBackFunction = nullptr;
    source = nullptr;
}

int connection::getType() const noexcept
{
    return source != nullptr ? source->getType() : 0;
}

int connection::getHash() const noexcept
{
    return source != nullptr ? source->getRuntimeHash() : -1;
}

bool connection::connect(void* target) const
{
    if (source == nullptr)
        return false;

    return connectFunction != nullptr ? connectFunction(source, target) : true;
}

bool connection::disconnect(void* target) const
{
    if (source == nullptr)
        return false;

    return disconnectFunction != nullptr ? disconnectFunction(source, target) : true;
}

void connection::sendBack(double value) const
{
    if (source != nullptr && sendBackFunction != nullptr)
        sendBackFunction(source, value);
}

source_base::~source_base() = default;

source_list::~source_list() = default;

connection source_base::createConnection()
{
    // The functions stay empty, so connect() on this result returns true without calling anything.
    connection c;
    c.source = this;
    return c;
}

} // namespace runtime_target
