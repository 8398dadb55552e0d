#pragma once

#include "weavenet/hosting/ExternalData.h"

namespace weavenet
{
namespace data
{

/** Base of nodes that are given shared data: keeps the last descriptor. */
struct base
{
    virtual ~base();

    /** Stores the descriptor; index is the node's slot for it. */
    virtual void setExternalData(const kolt::ExternalData& d, int index);

    kolt::ExternalData externalData;
};

} // namespace data
} // namespace weavenet
