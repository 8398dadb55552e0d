/*
 * Lists the nodes of ten families in constant tables and turns a family's table into a factory. A
 * row says how a name is registered; its creators come from a process-wide registry with keys of
 * the form "family.name", where a bound creator hides the built-in one. The constructor of
 * CatalogueFactory joins the two by name under the registry's lock and copies the callbacks, so a
 * binding affects only factories built after it. A new family has to be added to getFamilyIds(),
 * getEntries() and getBindings() alike.
 */
#include "weavenet/factory/NodeCatalogue.h"

#include "weavenet/core/CoreCreators.h"
#include "weavenet/filters/FilterCreators.h"
#include "weavenet/jdsp/JdspCreators.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/nodes/analyse/AnalyseCreators.h"
#include "weavenet/nodes/control/ControlCreators.h"
#include "weavenet/nodes/dynamics/DynamicsCreators.h"
#include "weavenet/nodes/envelope/EnvelopeCreators.h"
#include "weavenet/nodes/fx/FxCreators.h"
#include "weavenet/nodes/math/MathCreators.h"
#include "weavenet/nodes/routing/RoutingCreators.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace weavenet
{

namespace node_catalogue_cpp
{

using Registration = NodeCatalogue::Registration;
using Wrapper = NodeCatalogue::Wrapper;
using CatalogueEntry = NodeCatalogue::Entry;

// The constructor walks the rows from top to bottom, so their order is the order of registration.
// The Wrapper column only travels to callers of getEntries(): the constructor does not read it,
// and nothing here compares it with the class a creator makes. An empty description leaves the
// creator as it is.
const CatalogueEntry coreEntries[] = {
    {"fix_delay", Registration::Mono, Wrapper::Node, "a non-interpolating delay line"},
    {"fm", Registration::Mono, Wrapper::Node, "A FM oscillator that uses the signal input as FM source"},
    {"table", Registration::Mono, Wrapper::Mod, "a (symmetrical) lookup table based waveshaper"},
    {"file_player", Registration::MonoPoly, Wrapper::Node, "A simple file player with multiple playback modes"},
    {"stretch_player", Registration::MonoPolySame, Wrapper::Node, "A buffer player with timestretching"},
    {"recorder", Registration::Mono, Wrapper::Node, "Record the signal input into a audio file slot"},
    {"gain", Registration::MonoPoly, Wrapper::Node, "A gain module with decibel range and parameter smoothing"},
    {"smoother", Registration::MonoPoly, Wrapper::Node, "Smoothes the input signal using a low pass filter"},
    {"faust", Registration::Mono, Wrapper::Node, ""},
    {"extra_mod", Registration::Mono, Wrapper::Mod, ""},
    {"pitch_mod", Registration::Mono, Wrapper::Mod, ""},
    {"global_mod", Registration::Mono, Wrapper::Mod, ""},
    {"peak", Registration::Mono, Wrapper::Mod, ""},
    {"peak_unscaled", Registration::Mono, Wrapper::Mod, ""},
    {"ramp", Registration::MonoPoly, Wrapper::Mod, "Creates a ramp signal that can be used as modulation source"},
    {"clock_ramp", Registration::MonoPoly, Wrapper::Mod, "Creates a ramp signal that is synced to the RUNA clock"},
    {"mono2stereo", Registration::Mono, Wrapper::Node, "converts a mono signal to a stereo signal (`L->L+R`)"},
    {"oscillator", Registration::MonoPoly, Wrapper::Node, "A tone generator with multiple waveforms"},
    {"phasor", Registration::MonoPoly, Wrapper::Node, "A oscillator that creates a naive ramp from 0...1"},
    {"phasor_fm", Registration::MonoPoly, Wrapper::Node, "A ramp oscillator with FM modulation from the input signal"},
    {"granulator", Registration::Mono, Wrapper::Node, "A granular synthesiser"},
};

// A name has to be unique only within its family: "table" is also a core row and "intensity" also
// a control row, and keys such as "math.table" and "core.table" keep them apart. The row order
// does not decide the order of this family's lists, which are sorted after registration.
const CatalogueEntry mathEntries[] = {
    {"add", Registration::MonoPoly, Wrapper::Node, "Adds a scalar value to the signal"},
    {"fill1", Registration::Mono, Wrapper::Node, "Fills the signal with a constant 1.0"},
    {"tanh", Registration::MonoPoly, Wrapper::Node, "Applies the tanh function on the signal."},
    {"fmod", Registration::MonoPoly, Wrapper::Node, "Calculates the floating point modulo from the signal."},
    {"mul", Registration::MonoPoly, Wrapper::Node, "Multiplies the signal with a scalar value"},
    {"sub", Registration::MonoPoly, Wrapper::Node, "Subtracts a scalar value from the signal"},
    {"div", Registration::MonoPoly, Wrapper::Node, "Divides the signal by scalar value != 0.0"},
    {"clip", Registration::MonoPoly, Wrapper::Node,
     "Truncates the signal range (on both ends) using the Value as limit"},
    {"clear", Registration::Mono, Wrapper::Node, "Clears the signal (sets it to zero)."},
    {"sin", Registration::Mono, Wrapper::Node, "Applies the sin function on the signal."},
    {"pi", Registration::Mono, Wrapper::Node, "Multiplies the signal with PI (3.13)"},
    {"sig2mod", Registration::Mono, Wrapper::Node, "Converts a -1...1 signal to a 0...1 signal."},
    {"mod2sig", Registration::Mono, Wrapper::Node, "Converts a 0...1 signal to a -1...1 signal."},
    {"rect", Registration::Mono, Wrapper::Node, "Rectifies a normalised signal to 0 or 1"},
    {"mod_inv", Registration::Mono, Wrapper::Node, "Inverts a modulation signal from 0-1 to 1-0"},
    {"inv", Registration::Mono, Wrapper::Node, "Inverts the phase of a signal"},
    {"abs", Registration::Mono, Wrapper::Node, "Calculates the absolute signal (folds negative values)."},
    {"square", Registration::MonoPoly, Wrapper::Node, "Multiplies the signal with itself."},
    {"sqrt", Registration::MonoPoly, Wrapper::Node, "Applies the sqrt function on the signal."},
    {"pow", Registration::MonoPoly, Wrapper::Node,
     "Calculates the pow function of the signal with the Value as exponent."},
    {"intensity", Registration::MonoPoly, Wrapper::Node, "Applies the RUNA intensity formula to the input signal"},
    {"map", Registration::Mono, Wrapper::Node, "A math operator that maps a signal from one range to another"},
    {"table", Registration::Mono, Wrapper::Node, "Processes the signal with the table as LUT function"},
    {"pack", Registration::Mono, Wrapper::Node, "Processes the signal with the slider pack as LUT function"},
    {"neural", Registration::MonoPoly, Wrapper::OwnClass,
     "Runs a per-sample inference on the first channel of the signal using a neural network"},
};

// voice_manager is the one Mono row, so this table leads to four mono registrations but three poly
// ones.
const CatalogueEntry envelopeEntries[] = {
    {"simple_ar", Registration::MonoPoly, Wrapper::Mod, "A simple attack / release envelope"},
    {"ahdsr", Registration::MonoPoly, Wrapper::Mod, "The AHDSR envelope from RUNA"},
    {"voice_manager", Registration::Mono, Wrapper::Node, "Sends a voice reset message when `Value < 0.5`"},
    {"silent_killer", Registration::MonoPoly, Wrapper::Node,
     "Send a voice reset message as soon when silence is detected"},
};

// The OwnClass rows in this table have empty descriptions, so their creators are registered
// without the wrapper that fills one in.
const CatalogueEntry routingEntries[] = {
    {"matrix", Registration::Mono, Wrapper::Node, "A dynamic routing matrix for any arbitrary channel routing"},
    {"send", Registration::Mono, Wrapper::Node, ""},
    {"receive", Registration::Mono, Wrapper::Node, "A signal target for a send node with adjustable feedback"},
    {"ms_encode", Registration::Mono, Wrapper::Node, "A MS encoder (`L-R -> M-S`)"},
    {"ms_decode", Registration::Mono, Wrapper::Node, "A MS decoder (`M-S -> L-R`)"},
    {"public_mod", Registration::Mono, Wrapper::Node,
     "Creates a modulation signal slot in the compiled node / nested network"},
    {"selector", Registration::MonoPoly, Wrapper::Node, "A dynamic router of the first channel (pair)"},
    {"global_send", Registration::Mono, Wrapper::OwnClass, ""},
    {"global_receive", Registration::MonoPoly, Wrapper::OwnClass, ""},
    {"global_cable", Registration::Mono, Wrapper::OwnClass, ""},
    // graph nodes of their own: their peers are the manager's cables of one id
    {"local_cable", Registration::Mono, Wrapper::OwnClass, ""},
    {"local_cable_unscaled", Registration::Mono, Wrapper::OwnClass, ""},
    {"event_data_reader", Registration::MonoPoly, Wrapper::Mod,
     "reads data that was written to the event ID storage of the global routing manager"},
    {"event_data_writer", Registration::MonoPoly, Wrapper::Node,
     "writes data to the event ID storage of the global routing manager"},
};

// specs is MonoPolySame: its mono creator is registered for both uses, and a poly creator bound
// for it would not be looked at.
const CatalogueEntry analyseEntries[] = {
    {"fft", Registration::Mono, Wrapper::Node, "A FFT analyser"},
    {"oscilloscope", Registration::Mono, Wrapper::Node, "an oscilloscope with optional MIDI input sync"},
    {"goniometer", Registration::Mono, Wrapper::Node, "A goniometer (stereo correlation display)."},
    {"specs", Registration::MonoPolySame, Wrapper::OwnClass, ""},
};

// reverb is marked MonoPolyRefuses, but it is registered just like its MonoPoly neighbours, with
// the poly creator found for its name. Whatever sets it apart has to come from that creator or
// from a reader of the table.
const CatalogueEntry fxEntries[] = {
    {"reverb", Registration::MonoPolyRefuses, Wrapper::Node, "The default JUCE reverb implementation"},
    {"sampleandhold", Registration::MonoPoly, Wrapper::Node, "A sample and hold effect node"},
    {"bitcrush", Registration::MonoPoly, Wrapper::Node, "A bitcrusher effect node"},
    {"haas", Registration::MonoPoly, Wrapper::Node, "A Haas effect (simulate stereo position using delay)"},
    {"phase_delay", Registration::MonoPoly, Wrapper::Node, "A phase delay for comb filtering"},
};

// Each packN_writer is a name of its own and needs its own creator in the registry. A row added
// without one is still registered, but with an empty callback.
const CatalogueEntry controlEntries[] = {
    {"bipolar", Registration::MonoPoly, Wrapper::Cable, "Creates a bipolar mod signal from a 0...1 range"},
    {"blend", Registration::MonoPoly, Wrapper::Cable, "Blends the two input values based on the Alpha parameter."},
    {"intensity", Registration::MonoPoly, Wrapper::Cable, "applies the RUNA modulation intensity to the value"},
    {"pma", Registration::MonoPoly, Wrapper::Cable, "Scales and offsets a modulation signal"},
    {"pma_unscaled", Registration::MonoPoly, Wrapper::Cable,
     "multiplies and adds an offset to an unscaled modulation signal"},
    {"minmax", Registration::MonoPoly, Wrapper::Cable, "Scales the input value to a modifyable range"},
    {"logic_op", Registration::MonoPoly, Wrapper::Cable, "Combines the (binary) input signals using a logic operator"},
    {"bang", Registration::MonoPoly, Wrapper::Cable, "send the value when the bang input changes"},
    {"change", Registration::MonoPoly, Wrapper::Cable, "Filters out repetitions of the same value"},
    {"delay_cable", Registration::MonoPoly, Wrapper::Cable, "Delays the message by a given amount"},
    {"pack_resizer", Registration::Mono, Wrapper::Cable, "Dynamically resizes a slider pack"},
    {"pack2_writer", Registration::Mono, Wrapper::Cable,
     "Writes the values from the parameter sliders into a slider pack"},
    {"pack3_writer", Registration::Mono, Wrapper::Cable,
     "Writes the values from the parameter sliders into a slider pack"},
    {"pack4_writer", Registration::Mono, Wrapper::Cable,
     "Writes the values from the parameter sliders into a slider pack"},
    {"pack5_writer", Registration::Mono, Wrapper::Cable,
     "Writes the values from the parameter sliders into a slider pack"},
    {"pack6_writer", Registration::Mono, Wrapper::Cable,
     "Writes the values from the parameter sliders into a slider pack"},
    {"pack7_writer", Registration::Mono, Wrapper::Cable,
     "Writes the values from the parameter sliders into a slider pack"},
    {"pack8_writer", Registration::Mono, Wrapper::Cable,
     "Writes the values from the parameter sliders into a slider pack"},
    {"sliderbank", Registration::Mono, Wrapper::Cable,
     "Scale a value with a slider pack and send it to multiple targets"},
    {"cable_pack", Registration::Mono, Wrapper::Cable, "Uses a slider pack to modify a modulation signal"},
    {"cable_table", Registration::Mono, Wrapper::Cable, "Modify a modulation signal using a lookup table"},
    {"normaliser", Registration::Mono, Wrapper::Cable, "normalises the input value"},
    {"unscaler", Registration::Mono, Wrapper::Cable, "forwards the raw parameter value"},
    {"locked_mod", Registration::Mono, Wrapper::Cable,
     "Adds a scaled modulation dragger to its immediate locked node container parent"},
    {"locked_mod_unscaled", Registration::Mono, Wrapper::Cable,
     "Adds a unscaled modulation dragger to its immediate locked node container parent"},
    {"random", Registration::Mono, Wrapper::Cable, "creates a random value"},
    {"input_toggle", Registration::Mono, Wrapper::Cable, "Switch between two input values as modulation signal"},
    {"converter", Registration::Mono, Wrapper::Cable, "converts a control value"},
    {"clone_forward", Registration::Mono, Wrapper::Cable, "forwards the unscaled input parameter to all clones"},
    {"clone_cable", Registration::Mono, Wrapper::Cable, "Send different values to cloned nodes"},
    {"clone_pack", Registration::Mono, Wrapper::Cable, "control cloned parameters with a slider pack"},
    {"xfader", Registration::Mono, Wrapper::Cable, "Apply a crossfade to multiple outputs"},
    {"xy", Registration::Mono, Wrapper::Cable, ""},
    {"resetter", Registration::Mono, Wrapper::Cable, "Sends an inverted impulse (0,1) to reset gate-like parameters"},
    {"smoothed_parameter", Registration::MonoPoly, Wrapper::Mod, "Smoothes an incoming modulation signal"},
    {"smoothed_parameter_unscaled", Registration::MonoPoly, Wrapper::Mod, "Smoothes an incoming modulation signal"},
    {"midi", Registration::Mono, Wrapper::Mod, "Create a modulation signal from MIDI input"},
    {"timer", Registration::MonoPoly, Wrapper::Mod, "Create a periodic modulation signal if active"},
    {"midi_cc", Registration::Mono, Wrapper::Cable, "sends a MIDI cc value"},
    {"voice_bang", Registration::Mono, Wrapper::Cable,
     "sends out the current value when a voice is started (note-on is received)"},
    {"file_analyser", Registration::Mono, Wrapper::Cable,
     "Extracts file information (pitch, length, etc) and sends it as modulation signal on file load"},
    {"tempo_sync", Registration::MonoPoly, Wrapper::Mod, "Sends the tempo duration as modulation signal"},
    {"transport", Registration::MonoPoly, Wrapper::Mod, "Sends a modulation signal when the transport state changes"},
    {"ppq", Registration::MonoPoly, Wrapper::Mod,
     "Sends a modulation signal with the playback position in quarters when the clock starts."},
};

// The text for updown_comp equals the one its class returns from getDescription(). The table's
// copy is used only if the hosted node arrives with an empty description, so a change of wording
// belongs in both places.
const CatalogueEntry dynamicsEntries[] = {
    {"gate", Registration::MonoPolyRefuses, Wrapper::Mod, "A gate effect with the ducking amount as modulation signal"},
    {"comp", Registration::MonoPolyRefuses, Wrapper::Mod, "A compressor with the ducking amount as modulation signal"},
    {"limiter", Registration::MonoPolyRefuses, Wrapper::Mod, "A limiter with the ducking amount as modulation signal"},
    {"updown_comp", Registration::MonoPolyRefuses, Wrapper::Mod,
     "A compressor with adjustable knee, RMS detection and upwards compression"},
    {"envelope_follower", Registration::MonoPoly, Wrapper::Mod, ""},
};

// Rows may share a description, since it is never used as a key; only the name leads to the
// creator.
const CatalogueEntry filtersEntries[] = {
    {"one_pole", Registration::MonoPoly, Wrapper::Node, "A filter node"},
    {"svf", Registration::MonoPoly, Wrapper::Node, "A filter node"},
    {"svf_eq", Registration::MonoPoly, Wrapper::Node, "A filter node"},
    {"biquad", Registration::MonoPoly, Wrapper::Node, "A filter node"},
    {"ladder", Registration::MonoPoly, Wrapper::Node, "A filter node"},
    {"ring_mod", Registration::MonoPoly, Wrapper::Node, "A filter node"},
    {"moog", Registration::MonoPoly, Wrapper::Node, "A filter node"},
    {"allpass", Registration::MonoPoly, Wrapper::Node, "A filter node"},
    {"linkwitzriley", Registration::MonoPoly, Wrapper::Node, "A filter node"},
    {"convolution", Registration::Mono, Wrapper::Node, "A convolution reverb node"},
};

// The long descriptions are adjacent literals that the compiler joins into one field. A comma
// between two of them would start another field, and the space at the end of the first part keeps
// the words apart.
const CatalogueEntry jdspEntries[] = {
    {"jchorus", Registration::MonoPolyRefuses, Wrapper::Node, ""},
    {"jlinkwitzriley", Registration::Mono, Wrapper::Node, ""},
    {"jdelay", Registration::MonoPoly, Wrapper::Node,
     "A linear interpolating delay line with low computational cost and a low-pass filtering effect."},
    {"jdelay_thiran", Registration::MonoPoly, Wrapper::Node,
     "A delay line using the thiran interpolation. Good performance, flat amplitude response but not suitable for fast "
     "modulation"},
    {"jdelay_cubic", Registration::MonoPoly, Wrapper::Node,
     "A delay line using a 3rd order Lagrange interpolator. Flat amplitude response, modulatable but the highest CPU "
     "usage"},
    {"jcompressor", Registration::MonoPolyRefuses, Wrapper::Mod, ""},
    {"jpanner", Registration::MonoPoly, Wrapper::Node, ""},
};
// The pair of creators behind one name. Either may be empty, and both are when nothing is known
// under the name.
struct Bound
{
    NodeFactory::CreateCallback mono, poly;
};

/** The creators of the node classes that exist, and those bound over them
    (tests bind stand-ins); unbinding a name brings its built-in one back. */
struct Bindings
{
    // Guards the maps once getBindings() has returned. It is not recursive, so code that holds it
    // must not call bindCreator() or unbindCreator().
    std::mutex lock;
    // Filled once while getBindings() sets up its statics and only read afterwards, which is why
    // unbinding can fall back on it.
    std::map<juce::String, Bound> builtIn;
    std::map<juce::String, Bound> bound;

    // Takes no lock itself; the caller holds it. The pair is returned by value, so it stays usable
    // after the lock is released and the name is bound anew or unbound.
    Bound find(const juce::String& path) const
    {
        // A bound pair wins as a whole. If only its mono creator is set, the poly one comes back
        // empty and is not taken from the built-in pair.
        if (auto it = bound.find(path); it != bound.end())
            return it->second;

        if (auto it = builtIn.find(path); it != builtIn.end())
            return it->second;

        return {};
    }
};

// Each family that has node classes adds its creators here, once.
void addFamily(Bindings& b, const juce::String& family, const std::vector<NodeCreators>& creators)
{
    // A creator "gain" of the family "core" is stored as "core.gain", the same key the factory
    // builds from its table row. The spelling must match exactly, or the row finds no creator. If
    // a name comes twice, the later creator replaces the earlier one.
    for (const auto& c : creators)
        b.builtIn[family + "." + c.name] = {c.mono, c.poly};
}

// Creates the registry on first use, so no other static object has to be initialised before it.
Bindings& getBindings()
{
    static Bindings b;
    // The initialiser of a local static runs once, and other threads that arrive meanwhile wait
    // for it, so the map is filled without taking the lock. It must stay below b, which it fills.
    // No getAll() may call back into getBindings(), because entering the initialisation again on
    // the same thread is undefined behaviour.
    static const bool builtIn = []
    {
        addFamily(b, "core", core::CoreCreators::getAll());
        addFamily(b, "math", math::MathCreators::getAll());
        addFamily(b, "routing", routing::RoutingCreators::getAll());
        addFamily(b, "fx", fx::FxCreators::getAll());
        addFamily(b, "filters", filters::FilterCreators::getAll());
        addFamily(b, "jdsp", jdsp::JdspCreators::getAll());
        addFamily(b, "control", control::ControlCreators::getAll());
        addFamily(b, "envelope", envelope::EnvelopeCreators::getAll());
        addFamily(b, "analyse", analyse::AnalyseCreators::getAll());
        addFamily(b, "dynamics", dynamics::DynamicsCreators::getAll());
        return true;
    }();

    juce::ignoreUnused(builtIn);
    return b;
}

/** The node the creator makes, with the table's description on a hosted
    node class that has none of its own. */
NodeFactory::CreateCallback withDescription(NodeFactory::CreateCallback cb, const char* description)
{
    // An empty creator has to stay empty: wrapped in the lambda below it would look callable and
    // fail only when a node is made. An empty description has nothing to add, so the creator is
    // passed through.
    if (!cb || juce::String(description).isEmpty())
        return cb;

    // Keeps the bare pointer, not a copy of the text, so the description must outlive the
    // callback. The string literals of the tables last for the whole program.
    return [cb = std::move(cb), description](DspNetwork* n, juce::ValueTree d) -> NodeBase*
    {
        auto* node = cb(n, d);

        // The cast gives null both for a creator that returned no node and for a node class that
        // is not interpreted; either result is handed on untouched. A description the node already
        // has takes precedence over the table's.
        if (auto* i = dynamic_cast<InterpretedNodeBase*>(node))
            if (i->getOpaqueNode().description.isEmpty())
                i->getOpaqueNode().description = description;

        return node;
    };
}

/** The families whose factory sorts both of its lists by name. */
bool sortsLists(const juce::String& family)
{
    return family == "math";
}

// The row count N is deduced from the array, so a table can grow or shrink without a number to
// update.
template <size_t N>
juce::Array<NodeCatalogue::Entry> toArray(const CatalogueEntry (&entries)[N])
{
    juce::Array<NodeCatalogue::Entry> a;

    for (const auto& e : entries)
        a.add(e);

    return a;
}

} // namespace node_catalogue_cpp

// These ids are the strings getEntries() compares with and the prefixes of the registry keys, so a
// renamed family has to change in all three places.
juce::StringArray NodeCatalogue::getFamilyIds()
{
    return {"core", "math", "envelope", "routing", "analyse", "fx", "control", "dynamics", "filters", "jdsp"};
}

// Returns a fresh copy of the table on each call, so a caller may alter its array without touching
// the catalogue. The comparison is case-sensitive.
juce::Array<NodeCatalogue::Entry> NodeCatalogue::getEntries(const juce::String& family)
{
    using namespace node_catalogue_cpp;

    if (family == "core")
        return toArray(coreEntries);
    if (family == "math")
        return toArray(mathEntries);
    if (family == "envelope")
        return toArray(envelopeEntries);
    if (family == "routing")
        return toArray(routingEntries);
    if (family == "analyse")
        return toArray(analyseEntries);
    if (family == "fx")
        return toArray(fxEntries);
    if (family == "control")
        return toArray(controlEntries);
    if (family == "dynamics")
        return toArray(dynamicsEntries);
    if (family == "filters")
        return toArray(filtersEntries);
    if (family == "jdsp")
        return toArray(jdspEntries);

    // An unknown family is not an error: it gives an empty array, and a CatalogueFactory with such
    // an id registers nothing.
    return {};
}

// Binding a name again replaces the earlier pair. The name is not checked against the tables, but
// factories walk only table rows, so a creator bound under a name without a row is never
// registered.
void NodeCatalogue::bindCreator(const juce::String& family, const juce::String& name, NodeFactory::CreateCallback mono,
                                NodeFactory::CreateCallback poly)
{
    auto& b = node_catalogue_cpp::getBindings();
    std::lock_guard<std::mutex> sl(b.lock);
    // The whole pair is overwritten, so a caller that wants to replace just one of the two has to
    // pass the other as well.
    b.bound[family + "." + name] = {std::move(mono), std::move(poly)};
}

// Factories that already exist keep the creators they copied. A name that was never bound is
// ignored, since erasing a missing key does nothing.
void NodeCatalogue::unbindCreator(const juce::String& family, const juce::String& name)
{
    auto& b = node_catalogue_cpp::getBindings();
    std::lock_guard<std::mutex> sl(b.lock);
    b.bound.erase(family + "." + name);
}

// Registers every row of the family, whether or not a creator was found for it. The registry is
// needed only during construction, as the callbacks are copied into the factory.
CatalogueFactory::CatalogueFactory(DspNetwork* n, const juce::String& familyId) : NodeFactory(n), id(familyId)
{
    using namespace node_catalogue_cpp;

    auto& b = getBindings();
    // Held over the whole loop, so that all rows see the same state of the bindings even if
    // another thread binds or unbinds meanwhile. getEntries() and withDescription() do not take
    // the lock, so calling them here cannot deadlock.
    std::lock_guard<std::mutex> sl(b.lock);

    for (const auto& e : NodeCatalogue::getEntries(familyId))
    {
        const auto bound = b.find(familyId + "." + e.name);
        // Prepared before the switch because MonoPolySame registers this same callback for poly
        // use too.
        const auto mono = withDescription(bound.mono, e.description);
        const juce::Identifier name(e.name);

        // Decides the poly registration only. For example, "fm" is Mono and gets none,
        // "stretch_player" is MonoPolySame and gets its mono creator, and "gain" is MonoPoly and
        // gets the poly creator of its pair.
        switch (e.registration)
        {
        case NodeCatalogue::Registration::Mono:
            break;
        case NodeCatalogue::Registration::MonoPolySame:
            registerPolyNode(name, mono);
            break;
        case NodeCatalogue::Registration::MonoPoly:
        // Both kinds are handled alike here; the difference between them matters only to readers
        // of the entry and to the creator itself.
        case NodeCatalogue::Registration::MonoPolyRefuses:
            registerPolyNode(name, withDescription(bound.poly, e.description));
            break;
        }

        // Stands outside the switch because every kind of registration includes the mono one.
        registerMonoNode(name, mono);
    }

    // Has to follow the loop, when both lists are complete. They are sorted separately, as the
    // poly list lacks the Mono rows.
    if (sortsLists(familyId))
    {
        // Compares by character code: "clear" comes before "clip", and "mod2sig" before "mod_inv"
        // because a digit sorts below the underscore. The strict "less than 0" returns false for
        // equal names, as std::sort requires.
        auto byName = [](const Item& a, const Item& b) { return a.id.toString().compare(b.id.toString()) < 0; };
        std::sort(monoNodes.begin(), monoNodes.end(), byName);
        std::sort(polyNodes.begin(), polyNodes.end(), byName);
    }
}

} // namespace weavenet
