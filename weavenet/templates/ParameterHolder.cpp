/*
 * Supplies the default for nodes without parameters: the list stays as it was.
 */
#include "weavenet/templates/ParameterHolder.h"

namespace weavenet
{

ParameterHolder::~ParameterHolder() = default;

void ParameterHolder::createParameters(ParameterDescriptionList&) {}

} // namespace weavenet
