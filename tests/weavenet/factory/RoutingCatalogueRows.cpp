/*
 * Holds the expected entries of the routing family, from plain send and receive nodes to the
 * global and local cables and the event data nodes. The rows are first written with their
 * parameters, registry entries and properties. A loop then adds by name the flags and errors that
 * concern only a few of them. The tests read the result for both kinds of network, so mono and
 * poly expectations are kept in separate fields.
 */
#include "tests/weavenet/factory/CatalogueRows.h"

namespace weavenet
{
namespace test
{

CatalogueFamily getRoutingFamily()
{
    using R = CatalogueRow::Registration;
    using W = CatalogueRow::Wrapper;

    CatalogueFamily f;
    f.id = "routing";
    f.monoList = {"matrix",
                  "send",
                  "receive",
                  "ms_encode",
                  "ms_decode",
                  "public_mod",
                  "selector",
                  "global_send",
                  "global_receive",
                  "global_cable",
                  "local_cable",
                  "local_cable_unscaled",
                  "event_data_reader",
                  "event_data_writer"};
    // These are the rows registered as MonoPoly, in the order they have in the mono list. The two
    // have to change together, because a row with a poly variant is expected to behave as one in a
    // poly network.
    f.polyList = {"selector", "global_receive", "event_data_reader", "event_data_writer"};

    // The rows below share these parameters. value and globalValue differ only in their default, 0
    // against 1, so the three global nodes must start at 1 while the local cables start at 0.
    const ParameterRow value{"Value", 0.0, 1.0, 0.0, 1.0, 0.0};
    const ParameterRow globalValue{"Value", 0.0, 1.0, 0.0, 1.0, 1.0};
    const ParameterRow slot{"SlotIndex", 0.0, 15.0, 1.0, 1.0, 0.0};
    const juce::StringArray enabled{"Disabled", "Enabled"};

    // The last list of a row names node properties with their expected defaults: Connection has to
    // exist on the node and be empty, which is not the same as being absent.
    f.rows = {
        {"matrix",
         R::Mono,
         W::Node,
         "A dynamic routing matrix for any arbitrary channel routing",
         {},
         {},
         {{"EmbeddedData", ""}}},
        {"send", R::Mono, W::Node, "", {}, {{"IsRoutingNode", "send"}}, {{"Connection", ""}}},
        {"receive",
         R::Mono,
         W::Node,
         "A signal target for a send node with adjustable feedback",
         {{"Feedback", 0.0, 1.0, 0.0, 1.0, 0.0}},
         {{"IsRoutingNode", "receive"}}},
        {"ms_encode", R::Mono, W::Node, "A MS encoder (`L-R -> M-S`)", {}},
        {"ms_decode", R::Mono, W::Node, "A MS decoder (`M-S -> L-R`)", {}},
        {"public_mod",
         R::Mono,
         W::Node,
         "Creates a modulation signal slot in the compiled node / nested network",
         {value},
         {{"IsPublicMod", "public_mod"}}},
        {"selector",
         R::MonoPoly,
         W::Node,
         "A dynamic router of the first channel (pair)",
         {{"ChannelIndex", 0.0, 16.0, 1.0, 1.0, 0.0},
          {"NumChannels", 1.0, 16.0, 1.0, 1.0, 1.0},
          {"SelectOutput", 0.0, 1.0, 1.0, 1.0, 0.0, enabled},
          {"ClearOtherChannels", 0.0, 1.0, 1.0, 1.0, 1.0, enabled}},
         {{"IsPolyphonic", "selector"}}},
        {"global_send",
         R::Mono,
         W::OwnClass,
         "Send the signal anywhere in RUNA!",
         {globalValue},
         {{"UncompileableNode", "global_send"}},
         {{"Connection", ""}}},
        {"global_receive",
         R::MonoPoly,
         W::OwnClass,
         "Send the signal anywhere in RUNA!",
         {globalValue},
         {{"UncompileableNode", "global_receive"}},
         {{"Connection", ""}}},
        {"global_cable",
         R::Mono,
         W::OwnClass,
         "",
         {globalValue},
         {{"IsControlNode", "global_cable"}, {"IsFixRuntimeTarget", "global_cable"}},
         {{"Connection", ""}}},
        {"local_cable", R::Mono, W::OwnClass, "", {value}, {}, {{"LocalId", ""}}},
        {"local_cable_unscaled",
         R::Mono,
         W::OwnClass,
         "",
         {value},
         {{"UseUnnormalisedModulation", "local_cable_unscaled"}},
         {{"LocalId", ""}}},
        {"event_data_reader",
         R::MonoPoly,
         W::Mod,
         "reads data that was written to the event ID storage of the global routing manager",
         {slot, {"Static", 0.0, 1.0, 1.0, 1.0, 0.0, {"Off", "On"}}},
         {{"IsPolyphonic", "event_data_reader"}, {"IsProcessingRunaEvent", "event_data_reader"}}},
        {"event_data_writer",
         R::MonoPoly,
         W::Node,
         "writes data to the event ID storage of the global routing manager",
         {slot, value},
         {{"IsPolyphonic", "event_data_writer"}, {"IsProcessingRunaEvent", "event_data_writer"}}},
    };

    for (auto& r : f.rows)
    {
        const juce::String name(r.name);

        // Matches the reader and the writer by prefix, so a new name that begins this way would
        // take on the event flag and both prepare errors.
        if (name.startsWith("event_data"))
        {
            r.processesEvents = true;
            // no MIDI outside a midichain of a mono network; the test network has no routing manager
            r.monoPrepareError = Error::NoSuitableParent;
            r.polyPrepareError = Error::NoGlobalRoutingManager;
        }

        // Compares whole names, since a prefix test for local_cable would also catch
        // local_cable_unscaled, whose registry entry marks its modulation as unnormalised.
        r.normalisedModulation = name == "event_data_reader" || name == "local_cable";
        // Only the poly variant of global_receive is expected to process events; in a mono network
        // the same row demands that it does not.
        r.polyProcessesEvents = name == "global_receive";
    }

    return f;
}

} // namespace test
} // namespace weavenet
