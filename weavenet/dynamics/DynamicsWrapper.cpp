/*
 * Explicitly instantiates the dynamics node template for the compressor, the gate and the limiter.
 */
#include "weavenet/dynamics/DynamicsWrapper.h"

namespace weavenet
{
namespace dynamics
{

template class dynamics_wrapper<runa::SimpleCompressor>;
template class dynamics_wrapper<runa::SimpleGate>;
template class dynamics_wrapper<runa::SimpleLimiter>;

} // namespace dynamics
} // namespace weavenet
