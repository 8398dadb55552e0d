/*
 * Defines the parameter lists and constructors of the control nodes that pass values on, and the
 * link from public_mod to its host. Each createParameters ties a range to a static callback,
 * through which a change comes back to the node's setParameter. public_mod needs a prepare with a
 * voice handler before its value goes anywhere, and xy needs initialise before it has its outputs.
 */
#include "weavenet/nodes/control/Forwarder.h"

#include "weavenet/core/PolyHandler.h"
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"
#include "weavenet/node/DynamicBase.h"
#include "weavenet/node/DynamicList.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{
namespace control
{

namespace forwarder_cpp
{

// The object travels as a void pointer, so the class named in the callback must be the class of
// the pointer passed in; with several base classes, another type can mean another address. The
// index has to equal the number in the callback's template arguments.
ParameterDescription makeParameter(const char* id, int index, void* object, ParameterDescription::Callback f,
                                   double start = 0.0, double end = 1.0)
{
    ParameterDescription p(id);
    p.index = index;
    p.setRange(runa::ParameterRange(start, end));
    p.setCallback(object, f);
    return p;
}

} // namespace forwarder_cpp

template <class P>
void forwarder<P>::createParameters(ParameterDescriptionList& list)
{
    list.add(forwarder_cpp::makeParameter("Value", 0, this, StaticCallbacks::setParameter<forwarder, 0>));
}

template <class P>
normaliser<P>::normaliser() : forwarder<P>("normaliser")
{
}

template <class P>
locked_mod<P>::locked_mod() : forwarder<P>("locked_mod")
{
}

template <class P>
unscaler<P>::unscaler() : forwarder<P>("unscaler"), pimpl::no_mod_normalisation("unscaler", {"Value"})
{
}

template <class P>
locked_mod_unscaled<P>::locked_mod_unscaled()
    : forwarder<P>("locked_mod_unscaled"), pimpl::no_mod_normalisation("locked_mod_unscaled", {"Value"})
{
}

public_mod::public_mod()
{
    NodePropertyRegistry::addNodeId("public_mod", "IsPublicMod");
}

void public_mod::prepare(const PrepareSpecs& ps)
{
    // Once a slot is found, later prepares keep it; while there is none, each prepare looks again.
    if (slot != nullptr || ps.polyHandler == nullptr)
        return;

    // The static_cast checks nothing at run time: contextPointer must be null or hold a
    // PendingModulation.
    if (auto* syncer = ps.polyHandler->getTempoSyncer())
        slot = static_cast<PendingModulation*>(syncer->contextPointer);
}

void public_mod::setValue(double v)
{
    // A value that arrives before the slot is known is dropped, not stored for later.
    if (slot == nullptr)
        return;

    // Narrowed before the comparison, so that the number compared is the number written.
    const auto f = static_cast<float>(v);

    if (slot->value.load(std::memory_order_relaxed) != f)
        slot->setModValue(f);
}

void public_mod::createParameters(ParameterDescriptionList& list)
{
    list.add(forwarder_cpp::makeParameter("Value", 0, this, StaticCallbacks::setParameter<public_mod, 0>));
}

template <class P>
xy<P>::xy() : pimpl::parameter_node_base<P>("xy")
{
}

template <class P>
void xy<P>::initialise(NodeBase* n)
{
    pimpl::parameter_node_base<P>::initialise(n);

    // The count is set before the rebuild below, so that the rebuild finds two outputs. A null
    // node skips the count but not the rebuild.
    if (n != nullptr)
        n->setNodeProperty(PropertyIds::NumParameters, 2);

    this->getParameter().rebuildMultiOutputSlots();
}

template <class P>
void xy<P>::createParameters(ParameterDescriptionList& list)
{
    list.add(forwarder_cpp::makeParameter("X", 0, this, StaticCallbacks::setParameter<xy, 0>));
    list.add(forwarder_cpp::makeParameter("Y", 1, this, StaticCallbacks::setParameter<xy, 1>, -1.0, 1.0));
}

template <class P>
void random<P>::createParameters(ParameterDescriptionList& list)
{
    list.add(forwarder_cpp::makeParameter("Value", 0, this, StaticCallbacks::setParameter<random, 0>));
}

template <class P>
void resetter<P>::createParameters(ParameterDescriptionList& list)
{
    list.add(forwarder_cpp::makeParameter("Value", 0, this, StaticCallbacks::setParameter<resetter, 0>));
}

// The createParameters bodies are visible only here and the header declares these types extern, so
// a further parameter type needs its own instantiation in this list to link.
template struct random<parameter::dynamic_base_holder>;
template struct resetter<parameter::dynamic_base_holder>;
template struct forwarder<parameter::dynamic_base_holder>;
template struct normaliser<parameter::dynamic_base_holder>;
template struct locked_mod<parameter::dynamic_base_holder>;
template struct unscaler<parameter::dynamic_base_holder>;
template struct locked_mod_unscaled<parameter::dynamic_base_holder>;
template struct xy<parameter::dynamic_list>;

} // namespace control
} // namespace weavenet
