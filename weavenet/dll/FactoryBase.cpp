#include "weavenet/dll/FactoryBase.h"

namespace weavenet
{
namespace dll
{

FactoryBase::~FactoryBase() = default;

void FactoryBase::deInitOpaqueNode(OpaqueNode*) {}

} // namespace dll
} // namespace weavenet
