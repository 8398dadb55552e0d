#pragma once

#include "weavenet/hosting/ParameterDescription.h"

namespace weavenet
{

/** Base of nodes that describe their parameters to a host. */
struct ParameterHolder
{
    virtual ~ParameterHolder();

    /** Appends the node's parameter descriptions; none unless overridden. */
    virtual void createParameters(ParameterDescriptionList& data);
};

} // namespace weavenet
