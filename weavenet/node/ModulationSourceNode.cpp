#include "weavenet/node/ModulationSourceNode.h"

namespace weavenet
{

ModulationSourceNode::~ModulationSourceNode() = default;
WrapperNode::~WrapperNode() = default;
InterpretedCableNode::~InterpretedCableNode() = default;

} // namespace weavenet
