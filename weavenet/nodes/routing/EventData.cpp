/*
 * Finds the event table through the voice handler's tempo syncer, turns parameter values into slot
 * numbers and instantiates the event data nodes for 1 and 256 voices.
 */
#include "weavenet/nodes/routing/EventData.h"

#include "core/util/FloatSanitizers.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/kolt/DllBoundaryTempoSyncer.h"
#include "weavenet/node/NodeBase.h"

namespace weavenet
{
namespace routing
{

void ProcessingCheck::check(NodeBase* n)
{
    NodeBase::checkMidiContext(n);
}

event_data_base::Storage& event_data_base::findStorage(const PrepareSpecs& ps)
{
    auto* syncer = ps.polyHandler != nullptr ? ps.polyHandler->getTempoSyncer() : nullptr;
    auto* s = syncer != nullptr ? static_cast<Storage*>(syncer->eventStorage) : nullptr;

    // A missing handler, syncer or table ends here alike; throwError() must not return, as s is
    // dereferenced below.
    if (s == nullptr)
        Error::throwError(Error::NoGlobalRoutingManager);

    return *s;
}

std::uint8_t event_data_base::toSlot(double v) noexcept
{
    return static_cast<std::uint8_t>(runa::FloatSanitizers::toClampedInt(v, 0, 15, 0));
}

template struct event_data_writer<1, ProcessingCheck>;
template struct event_data_writer<256, ProcessingCheck>;
template struct event_data_reader<1, ProcessingCheck>;
template struct event_data_reader<256, ProcessingCheck>;

} // namespace routing
} // namespace weavenet
