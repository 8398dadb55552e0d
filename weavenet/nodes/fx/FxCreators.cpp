#include "weavenet/nodes/fx/FxCreators.h"

#include "weavenet/nodes/fx/Bitcrush.h"
#include "weavenet/nodes/fx/Haas.h"
#include "weavenet/nodes/fx/PhaseDelay.h"
#include "weavenet/nodes/fx/Reverb.h"
#include "weavenet/nodes/fx/SampleAndHold.h"
#include "weavenet/wrappers/IllegalPoly.h"

namespace weavenet
{
namespace fx
{

namespace fx_creators_cpp
{

template <template <int> class T>
NodeCreators pair(const char* name)
{
    return {name, NodeCreators::node<T<1>>(), NodeCreators::node<T<256>>()};
}

} // namespace fx_creators_cpp

std::vector<NodeCreators> FxCreators::getAll()
{
    using namespace fx_creators_cpp;
    using C = NodeCreators;

    return {{"reverb", C::node<reverb>(), C::node<wrap::illegal_poly<reverb>>()},
            pair<sampleandhold>("sampleandhold"),
            pair<bitcrush>("bitcrush"),
            {"haas", C::nodeWithoutEditor<haas<1>>(), C::nodeWithoutEditor<haas<256>>()},
            pair<phase_delay>("phase_delay")};
}

} // namespace fx
} // namespace weavenet
