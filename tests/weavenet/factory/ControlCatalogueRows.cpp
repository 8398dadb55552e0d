/*
 * Builds the "control" family. Small factory functions each fix the registration, wrapper and
 * registry keys for one kind of node, so that a table line only states what differs. combined,
 * smoothed and clock register a node as MonoPoly, and those names make up polyList; cable and
 * writer register Mono only. A loop over the finished rows then adds event handling, expected
 * prepare errors and Mode properties by name. It has to run after the table is assigned, since
 * that assignment replaces the rows completely.
 */
#include "tests/weavenet/factory/CatalogueRows.h"

namespace weavenet
{
namespace test
{

namespace
{

using R = CatalogueRow::Registration;
using W = CatalogueRow::Wrapper;

// The plain 0 to 1 input with default 0 that many rows share. A change here reaches all of them; a
// row that needs another default spells the parameter out, as clone_pack does with its default of
// 1.
const ParameterRow value{"Value", 0, 1, 0, 1, 0};

juce::StringArray tempoNames()
{
    // Has 19 entries, matching the Tempo range of 0 to 18 used by tempo_sync and ppq. The position
    // is the parameter value, so the order matters: index 0 is "1/1" and index 5, the default of
    // ppq, is "1/4". Adding an entry means raising the upper limit of both Tempo parameters too.
    return {"1/1",   "1/2D", "1/2",   "1/2T",  "1/4D", "1/4",   "1/4T",  "1/8D", "1/8",  "1/8T",
            "1/16D", "1/16", "1/16T", "1/32D", "1/32", "1/32T", "1/64D", "1/64", "1/64T"};
}

juce::StringArray ccNames()
{
    juce::StringArray s;

    // Fills indices 0 to 131 so that the list matches the CCNumber range. Entries 128 to 131 lie
    // above the MIDI controller numbers, which end at 127, and all four get their own names below.
    for (int i = 0; i < 132; ++i)
        s.add("CC " + juce::String(i));

    // StringArray::set replaces an existing entry, but appends when the index is past the end. The
    // generic names therefore have to be in place first, or "Sustain" would not end up at index
    // 64. Index 1, the default of midi_cc, reads "Modwheel".
    s.set(1, "Modwheel");
    s.set(2, "Breath Control");
    s.set(7, "Volume");
    s.set(11, "Expression");
    s.set(64, "Sustain");
    s.set(128, "Pitchbend");
    s.set(129, "Aftertouch");
    s.set(130, "Stroke");
    s.set(131, "Release");
    return s;
}

// For nodes with a mono and a poly variant. The name doubles as the value of both registry keys,
// so the keys cannot drift from the row. Any name built here also has to be in polyList.
CatalogueRow combined(const char* name, const char* description, std::vector<ParameterRow> parameters, bool normalised)
{
    CatalogueRow r{name, R::MonoPoly, W::Cable, description, std::move(parameters)};
    r.registry = {{"IsControlNode", name}, {"IsPolyphonic", name}};
    r.normalisedModulation = normalised;
    return r;
}

// For nodes with a mono variant only. Registry pairs are optional and come from the caller, who
// has to repeat the node name in each pair because it is not filled in here.
CatalogueRow cable(const char* name, const char* description, std::vector<ParameterRow> parameters, bool normalised,
                   std::vector<std::pair<const char*, const char*>> registry = {})
{
    CatalogueRow r{name, R::Mono, W::Cable, description, std::move(parameters), std::move(registry)};
    r.normalisedModulation = normalised;
    return r;
}

// Makes the pack writers, which differ only in how many sliders they take: n = 3 gives Value1,
// Value2 and Value3, each from 0 to 1 with default 0.
CatalogueRow writer(int n, const char* name)
{
    std::vector<ParameterRow> p;
    // Eight names set the upper limit for n, as the loop below indexes this array without a check.
    // A writer with more sliders needs more names here first.
    static const char* ids[] = {"Value1", "Value2", "Value3", "Value4", "Value5", "Value6", "Value7", "Value8"};

    for (int i = 0; i < n; ++i)
        p.push_back({ids[i], 0, 1, 0, 1, 0});

    return cable(name, "Writes the values from the parameter sliders into a slider pack", p, true);
}

// Both smoothers share parameters, registry keys and the "Linear Ramp" mode; only the name and the
// normalised flag differ. The Mode property is set here, so the loop at the end of
// getControlFamily does not deal with them.
CatalogueRow smoothed(const char* name, bool normalised)
{
    CatalogueRow r{name,
                   R::MonoPoly,
                   W::Mod,
                   "Smoothes an incoming modulation signal",
                   {value, {"SmoothingTime", F(0.1f), 1000, F(0.1f), 1, 100}, {"Enabled", 0, 1, 1, 1, 1}},
                   {{"HasModeTemplateArgument", name}, {"TemplateArgumentIsPolyphonic", name}},
                   {{"Mode", "Linear Ramp"}}};
    r.normalisedModulation = normalised;
    return r;
}

// For the mono and poly nodes that use the Mod wrapper and need only the IsPolyphonic key: timer,
// tempo_sync, transport and ppq. Unlike combined, it adds no IsControlNode key.
CatalogueRow clock(const char* name, const char* description, std::vector<ParameterRow> parameters, bool normalised)
{
    CatalogueRow r{name, R::MonoPoly, W::Mod, description, std::move(parameters), {{"IsPolyphonic", name}}};
    r.normalisedModulation = normalised;
    return r;
}

} // namespace

CatalogueFamily getControlFamily()
{
    CatalogueFamily f;
    f.id = "control";

    // Lists the names in the order of the rows below. The two are kept in step by hand, so an
    // insertion or a move has to be made in both.
    f.monoList = {"bipolar",
                  "blend",
                  "intensity",
                  "pma",
                  "pma_unscaled",
                  "minmax",
                  "logic_op",
                  "bang",
                  "change",
                  "delay_cable",
                  "pack_resizer",
                  "pack2_writer",
                  "pack3_writer",
                  "pack4_writer",
                  "pack5_writer",
                  "pack6_writer",
                  "pack7_writer",
                  "pack8_writer",
                  "sliderbank",
                  "cable_pack",
                  "cable_table",
                  "normaliser",
                  "unscaler",
                  "locked_mod",
                  "locked_mod_unscaled",
                  "random",
                  "input_toggle",
                  "converter",
                  "clone_forward",
                  "clone_cable",
                  "clone_pack",
                  "xfader",
                  "xy",
                  "resetter",
                  "smoothed_parameter",
                  "smoothed_parameter_unscaled",
                  "midi",
                  "timer",
                  "midi_cc",
                  "voice_bang",
                  "file_analyser",
                  "tempo_sync",
                  "transport",
                  "ppq"};

    // the sixteen paired names; the smoothers enter just before their mono entries
    f.polyList = {"bipolar",      "blend",       "intensity",          "pma",
                  "pma_unscaled", "minmax",      "logic_op",           "bang",
                  "change",       "delay_cable", "smoothed_parameter", "smoothed_parameter_unscaled",
                  "timer",        "tempo_sync",  "transport",          "ppq"};

    // The boolean after the parameters becomes normalisedModulation. It is set apart from the
    // UseUnnormalisedModulation key: unscaler, input_toggle and converter have false plus the key,
    // while clone_forward and locked_mod_unscaled have false without it. Fractional fourth numbers
    // follow from a range and its midpoint: in minmax, Skew has 0.2890648 = ln(0.5) / ln((1 - 0.1)
    // / (10 - 0.1)), which puts 1 at half travel. The midi row is written out because no factory
    // combines Mono with the Mod wrapper.
    f.rows = {
        combined("bipolar", "Creates a bipolar mod signal from a 0...1 range",
                 {value, {"Scale", -1, 1, 0, 1, 0}, {"Gamma", 0.5, 2, 0, 0.6309298, 1}}, true),
        combined("blend", "Blends the two input values based on the Alpha parameter.",
                 {{"Alpha", 0, 1, 0, 1, 0}, {"Value1", 0, 1, 0, 1, 0}, {"Value2", 0, 1, 0, 1, 0}}, false),
        combined("intensity", "applies the RUNA modulation intensity to the value",
                 {value, {"Intensity", 0, 1, 0, 1, 1}}, true),
        combined("pma", "Scales and offsets a modulation signal",
                 {value, {"Multiply", -1, 1, 0, 1, 1}, {"Add", -1, 1, 0, 1, 0}}, true),
        combined("pma_unscaled", "multiplies and adds an offset to an unscaled modulation signal",
                 {value, {"Multiply", -1, 1, 0, 1, 1}, {"Add", -1, 1, 0, 1, 0}}, false),
        combined("minmax", "Scales the input value to a modifyable range",
                 {value,
                  {"Minimum", 0, 1, 0, 1, 0},
                  {"Maximum", 0, 1, 0, 1, 1},
                  {"Skew", F(0.1f), 10, 0, 0.2890648, 1},
                  {"Step", 0, 1, 0, 1, 0},
                  {"Polarity", 0, 1, 1, 1, 0, {"Normal", "Inverted"}}},
                 false),
        combined("logic_op", "Combines the (binary) input signals using a logic operator",
                 {{"Left", 0, 1, 0, 1, 0}, {"Right", 0, 1, 0, 1, 0}, {"Operator", 0, 2, 1, 1, 0, {"AND", "OR", "XOR"}}},
                 true),
        combined("bang", "send the value when the bang input changes", {value, {"Bang", 0, 1, 1, 1, 0}}, false),
        combined("change", "Filters out repetitions of the same value", {value}, false),
        combined("delay_cable", "Delays the message by a given amount",
                 {value, {"DelayTimeSamples", 0, 44100, 0, 1, 0}}, false),
        cable("pack_resizer", "Dynamically resizes a slider pack", {{"NumSliders", 0, 128, 1, 1, 0}}, true),
        writer(2, "pack2_writer"),
        writer(3, "pack3_writer"),
        writer(4, "pack4_writer"),
        writer(5, "pack5_writer"),
        writer(6, "pack6_writer"),
        writer(7, "pack7_writer"),
        writer(8, "pack8_writer"),
        cable("sliderbank", "Scale a value with a slider pack and send it to multiple targets", {value}, true,
              {{"IsControlNode", "sliderbank"}}),
        cable("cable_pack", "Uses a slider pack to modify a modulation signal", {value}, true),
        cable("cable_table", "Modify a modulation signal using a lookup table", {value}, true),
        cable("normaliser", "normalises the input value", {value}, true),
        cable("unscaler", "forwards the raw parameter value", {value}, false,
              {{"UseUnnormalisedModulation", "unscaler"}}),
        cable("locked_mod", "Adds a scaled modulation dragger to its immediate locked node container parent", {value},
              true),
        cable("locked_mod_unscaled", "Adds a unscaled modulation dragger to its immediate locked node container parent",
              {value}, false),
        cable("random", "creates a random value", {value}, true),
        cable("input_toggle", "Switch between two input values as modulation signal",
              {{"Input", 0, 1, 1, 1, 0}, {"Value1", 0, 1, 0, 1, 0}, {"Value2", 0, 1, 0, 1, 0}}, false,
              {{"UseUnnormalisedModulation", "input_toggle"}}),
        cable("converter", "converts a control value", {value}, false,
              {{"HasModeTemplateArgument", "converter"}, {"UseUnnormalisedModulation", "converter"}}),
        cable("clone_forward", "forwards the unscaled input parameter to all clones",
              {{"NumClones", 1, 16, 1, 1, 1}, value}, false, {{"IsCloneCableNode", "clone_forward"}}),
        cable("clone_cable", "Send different values to cloned nodes",
              {{"NumClones", 1, 16, 1, 1, 1}, value, {"Gamma", 0, 1, 0, 1, 0}}, true,
              {{"IsCloneCableNode", "clone_cable"}, {"IsProcessingRunaEvent", "clone_cable"}}),
        cable("clone_pack", "control cloned parameters with a slider pack",
              {{"NumClones", 1, 16, 1, 1, 1}, {"Value", 0, 1, 0, 1, 1}}, true, {{"IsCloneCableNode", "clone_pack"}}),
        cable("xfader", "Apply a crossfade to multiple outputs", {value}, true,
              {{"HasModeTemplateArgument", "xfader"}}),
        cable("xy", "", {{"X", 0, 1, 0, 1, 0}, {"Y", -1, 1, 0, 1, 0}}, true),
        cable("resetter", "Sends an inverted impulse (0,1) to reset gate-like parameters", {value}, true),
        smoothed("smoothed_parameter", true),
        smoothed("smoothed_parameter_unscaled", false),
        {"midi",
         R::Mono,
         W::Mod,
         "Create a modulation signal from MIDI input",
         {},
         {{"HasModeTemplateArgument", "midi"}, {"IsProcessingRunaEvent", "midi"}},
         {{"Mode", "Gate"}}},
        clock("timer", "Create a periodic modulation signal if active",
              {{"Active", 0, 1, 1, 1, 1}, {"Interval", 0, 2000, F(0.1f), 1, 500}}, true),
        cable("midi_cc", "sends a MIDI cc value",
              {{"CCNumber", 0, 131, 1, 1, 1, ccNames()},
               {"EnableMPE", 0, 1, 1, 1, 0, {"On", "Off"}},
               {"DefaultValue", 0, 1, 0, 1, 0}},
              true),
        cable("voice_bang", "sends out the current value when a voice is started (note-on is received)", {value}, true),
        cable("file_analyser",
              "Extracts file information (pitch, length, etc) and sends it as modulation signal on file load", {},
              false, {{"HasModeTemplateArgument", "file_analyser"}}),
        clock("tempo_sync", "Sends the tempo duration as modulation signal",
              {{"Tempo", 0, 18, 1, 1, 0, tempoNames()},
               {"Multiplier", 1, 16, 1, 1, 1},
               {"Enabled", 0, 1, 1, 1, 0},
               {"UnsyncedTime", 0, 1000, F(0.1f), 1, 200}},
              false),
        clock("transport", "Sends a modulation signal when the transport state changes", {}, false),
        clock("ppq", "Sends a modulation signal with the playback position in quarters when the clock starts.",
              {{"Tempo", 0, 18, 1, 1, 5, tempoNames()}, {"Multiplier", 1, 16, 1, 1, 1}}, false),
    };

    // Sets members that the factories take no argument for. Each test stands alone, so one row can
    // match several: clone_cable gets event processing here and its Mode further down.
    for (auto& r : f.rows)
    {
        const juce::String name(r.name);

        if (name == "clone_cable" || name == "midi")
            r.processesEvents = true;

        // The midi row bypasses the factories, so its normalised flag is set here. It also expects
        // its mono variant to fail on prepare with NoSuitableParent.
        if (name == "midi")
        {
            r.normalisedModulation = true;
            r.monoPrepareError = Error::NoSuitableParent;
        }

        // Only the mono error is set, and voice_bang has no entry in polyList, so the row
        // describes a node whose single registered variant refuses to prepare.
        if (name == "voice_bang")
            r.monoPrepareError = Error::IllegalMonophony;

        // The assignment replaces the whole property list, so a row that already had properties
        // would lose them. The last branch has no test of its own: file_analyser gets "Peak" by
        // falling through, and so would any name added to the condition without its own branch. A
        // Mode does not depend on the HasModeTemplateArgument key, as timer and clone_cable have
        // the property without it.
        if (name == "converter" || name == "xfader" || name == "clone_cable" || name == "timer" ||
            name == "file_analyser")
            r.properties = {{"Mode", name == "converter"     ? "Ms2Freq"
                                     : name == "xfader"      ? "Linear"
                                     : name == "clone_cable" ? "Spread"
                                     : name == "timer"       ? "Ping"
                                                             : "Peak"}};
    }

    return f;
}

} // namespace test
} // namespace weavenet
