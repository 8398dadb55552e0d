#pragma once

#include "weavenet/templates/ParameterHolder.h"

namespace weavenet
{

class NodeBase;

/** Base of the framework's hard-coded DSP nodes. */
struct RunaDspBase : public ParameterHolder
{
    /** Called with the graph node that hosts this one; nothing by default. */
    virtual void initialise(NodeBase* n);
};

} // namespace weavenet
