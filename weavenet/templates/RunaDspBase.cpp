/*
 * Derived nodes with no use for their host inherit this empty initialise.
 */
#include "weavenet/templates/RunaDspBase.h"

namespace weavenet
{

void RunaDspBase::initialise(NodeBase*) {}

} // namespace weavenet
