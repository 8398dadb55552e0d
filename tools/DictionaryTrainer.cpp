// Trains the four built-in zstd dictionaries from generated, representative data.
//
// Usage: runa_dictionary_trainer <output folder> [--check]
//
// Every sample is the binary value-tree form of a tree of the dictionary's kind (a few
// Javascript samples are plain UTF-8 script texts with their zero byte). The generator uses a
// fixed seed per kind and the trainer runs on one thread, so the output is the same
// on every run. The four files show in the folder only once all are written: an
// interrupted or failed run leaves the folder as it was. With --check, fresh samples
// (another seed) are compressed at level 19 with and without each dictionary and the
// ratios are printed.

#define ZDICT_STATIC_LINKING_ONLY
#include <zdict.h>
#include <zstd.h>

#include "tools/OutputFile.h"
#include "tools/SignalCleanup.h"
#include "tools/StagedFolder.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{

// splitmix64: small, fast and identical on every platform.
class Rng
{
public:
    explicit Rng(uint64_t seed) : state(seed) {}

    uint64_t next()
    {
        // The state steps by an odd constant and wraps modulo 2^64, so it passes through all 2^64
        // values before it repeats. The two rounds of shift, xor and multiply and the last shift
        // then spread the step over the bits of the result; the state itself stays unmixed.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Inclusive range.
    int range(int lo, int hi) { return lo + (int)(next() % (uint64_t)(hi - lo + 1)); }

    // The top 53 bits of a draw times 2^-53 (9007199254740992 is 2^53). A double holds 53
    // significant bits, so nothing is rounded and the result runs from 0 up to, but never
    // reaching, 1.
    double uniform() { return (double)(next() >> 11) * (1.0 / 9007199254740992.0); }

    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }

    // Because uniform() never reaches 1, chance(1.0) is always true and chance(0.0) always false.
    // One draw is used up whatever p is, so changing a probability does not shift the sequence by
    // itself; taking another branch because of it does.
    bool chance(double p) { return uniform() < p; }

    // The length comes from the array's type, so a word added to a pool can be picked without a
    // change here. It takes an array only, not a pointer, and returns a reference to the element
    // in the array.
    template <typename T, size_t N>
    const T& pick(const T (&items)[N])
    {
        return items[next() % N];
    }

private:
    // The whole state of the generator. One draw added, removed or moved in the code below changes
    // the values of those that follow it in the same corpus, and with them the trained dictionary.
    uint64_t state;
};

// Rounds to a number of decimals, halves away from zero: roundTo(0.12345, 3) scales to 123.45,
// rounds to 123 and gives 0.123. It keeps the numbers as short as values set by hand, which shows
// where they are stored as text.
double roundTo(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

// Trees read from XML files hold every value as text; trees saved by modules keep their types.
struct ValueStyle
{
    // True turns each value into its string form; false leaves it a double, int or bool, which the
    // binary form stores with its type. The same tree therefore gives quite different bytes in the
    // two styles, and the corpora hold both.
    bool asText = false;

    juce::var num(double v) const { return asText ? juce::var(juce::String(v)) : juce::var(v); }
    juce::var integer(int v) const { return asText ? juce::var(juce::String(v)) : juce::var(v); }
    // As text a flag is "1" or "0", not "true" or "false".
    juce::var flag(bool v) const { return asText ? juce::var(juce::String(v ? "1" : "0")) : juce::var(v); }
};

// Sets a property without an undo manager. Setting a name again replaces its value rather than
// adding a second property, which editorStates and customJson make use of. The name must not be
// empty, as it becomes an Identifier.
void setProp(juce::ValueTree& t, const char* name, const juce::var& v)
{
    t.setProperty(juce::Identifier(name), v, nullptr);
}

juce::MemoryBlock treeToBinary(const juce::ValueTree& t)
{
    // 256 is only the first allocation; the stream grows as the tree is written. getMemoryBlock
    // copies just the bytes written, so no spare room of the buffer gets into a sample.
    juce::MemoryOutputStream out(256);
    t.writeToStream(out);
    return out.getMemoryBlock();
}

juce::MemoryBlock textToBinary(const juce::String& s)
{
    // The + 1 takes in the terminating zero, which getNumBytesAsUTF8 does not count: "abc" gives a
    // sample of four bytes.
    juce::MemoryBlock mb(s.toRawUTF8(), s.getNumBytesAsUTF8() + 1);
    return mb;
}

// Samples laid end to end in one block, with their lengths beside it: the form in which the zstd
// trainer takes them. The lengths must stand in the order of the bytes and add up to the size of
// the block, since both the trainer and check find a sample by adding up the lengths before it.
// add keeps the two in step, so a sample should go in through it.
struct Corpus
{
    juce::MemoryBlock data;
    std::vector<size_t> sizes;

    void add(const juce::MemoryBlock& mb)
    {
        data.append(mb.getData(), mb.getSize());
        sizes.push_back(mb.getSize());
    }

    void addTree(const juce::ValueTree& t) { add(treeToBinary(t)); }
    void addText(const juce::String& s) { add(textToBinary(s)); }
};

// ---------------------------------------------------------------------------------------------
// Shared vocabulary

const char* const productName = "QuarnOrvel";
const char* const productFolder = "quarnorvel";

// Nineteen names. The code that draws with % 19 and the loops that run to 19 count on this length,
// so a change here must be made there too. controlValue's combo box range of 1 to 19 goes with it.
const char* const instruments[] = {"Violin",      "Viola",   "Cello",        "Bass",     "Violins",
                                   "Celli",       "Flute",   "Alto Flute",   "Piccolo",  "Oboe",
                                   "Clarinet",    "Bassoon", "English Horn", "Alto Sax", "Tenor Sax",
                                   "Soprano Sax", "Trumpet", "French Horn",  "Trombone"};

// Thirty names; componentName and customJson index them with % 30.
const char* const bowControls[] = {"BowSwell",    "BowSustain",   "BowBody",     "BowRosin", "BowVibrato", "BowAttack",
                                   "BowRelease",  "BowLevel",     "ViolinLevel", "Blend",    "ToneLow",    "ToneHigh",
                                   "RoomSize",    "RoomDecay",    "RoomMix",     "DryLevel", "OutputGain", "Trim",
                                   "VibratoRate", "VibratoDepth", "Tracking",    "Dynamics", "BendRange",  "Portamento",
                                   "Expression",  "Sensitivity",  "Threshold",   "Glide",    "Octave",     "Transpose"};

// The engine's packed-parameter rows, display values and instrument stems.
const char* const engineParameters[] = {"in_gain", "blend",      "bw_on",     "bw_attack",  "bw_sens",    "bw_sustain",
                                        "bw_body", "bw_rosin",   "bw_vib",    "bw_rate",    "vn_on",      "vn_gate",
                                        "vn_dyn",  "vn_sustain", "vn_attack", "vn_release", "vn_glide",   "vn_octave",
                                        "vn_bend", "vn_vib",     "dry",       "room_mix",   "room_decay", "room_size",
                                        "tone",    "out_vol",    "trim",      "vn_inst"};

// Fourteen names whose position is the slot number in the generated scripts: writeTimer pairs name
// and slot by index, and its fixed "values[6]" is the place of "bank". Reordering them would make
// the scripts disagree with each other.
const char* const displayNames[] = {"in_db",  "out_db", "note",   "conf",  "dyn", "swell", "bank",
                                    "bow_db", "vn_db",  "voices", "cents", "lo",  "hi",    "inst"};

// Nineteen entries, drawn with % 19 in sampleMap.
const char* const instrumentStems[] = {"violin",        "viola",   "cello",       "bass",     "vln_section",
                                       "vc_section",    "flute",   "alto_flute",  "oboe",     "clarinet",
                                       "bass_clarinet", "bassoon", "soprano_sax", "alto_sax", "trumpet",
                                       "muted_trumpet", "horn",    "trombone",    "tuba"};

// Capitalises each part between underscores and drops the underscores: "bw_attack" becomes
// "BwAttack". Only the first letter of a part is changed.
juce::String upperCamel(const juce::String& snake)
{
    juce::String out;
    for (auto& part : juce::StringArray::fromTokens(snake, "_", ""))
        out << part.substring(0, 1).toUpperCase() << part.substring(1);
    return out;
}

// A control id in one of the naming styles interface scripts use.
juce::String controlId(Rng& rng, const juce::String& prefix = "knb")
{
    // 28 is the number of entries in engineParameters; the other places that draw from it use the
    // same number.
    const juce::String param = engineParameters[rng.next() % 28];
    // Two of the five equal cases share the first style, so it comes up twice as often. For
    // "bw_attack" with the prefix "knb" the results are "knbBwAttack" in two cases of five, and
    // "BwAttack", "knb_bw_attack" and "bw_attack" in one each.
    switch (rng.range(0, 4))
    {
    case 0:
    case 1:
        return prefix + upperCamel(param);
    case 2:
        return upperCamel(param);
    case 3:
        return prefix + "_" + param;
    default:
        return param;
    }
}

// The order is tied to the prefixes in componentName, where a type and its short prefix share an
// index: entry 0, "ScriptSlider", goes with "knb". A type added here needs a prefix at the same
// place and a higher loop limit there.
const char* const componentTypes[] = {"ScriptSlider", "ScriptButton",     "ScriptComboBox", "ScriptLabel",
                                      "ScriptPanel",  "ScriptSliderPack", "ScriptTable",    "ScriptImage"};

const char* const wordPool[] = {"bow",    "string", "body",    "rosin", "swell",  "room",  "tone",  "voice",
                                "violin", "engine", "level",   "gain",  "mix",    "pitch", "bend",  "track",
                                "meter",  "header", "footer",  "menu",  "preset", "bank",  "model", "loader",
                                "status", "panel",  "display", "value", "shelf",  "blend", "dry",   "trim"};

const char* const presetNames[] = {
    "Warm Bow",      "Solo Cello",   "Chamber Strings", "Glass Harmonics", "Slow Swell",     "Dark Room",
    "Bright Fiddle", "Mellow Viola", "Deep Bass",       "Airy Flute",      "Reed Lead",      "Tenor Ballad",
    "Brass Pad",     "Init",         "Default",         "Legato Lines",    "Pizzicato Feel", "Sul Ponticello",
    "Con Sordino",   "Distant Hall", "Close Mic",       "Tremolo Wash",    "Silk Bow",       "Rough Rosin"};

const char* const bankNames[] = {"Factory", "Strings", "Winds", "Brass", "Ambient", "User", "Artist", "Experimental"};

// Joins random words with a capital on all but the first: "bow" and "string" give "bowString". The
// same word can come twice, and zero words give an empty string.
juce::String camelName(Rng& rng, int words)
{
    juce::String s;
    for (int i = 0; i < words; ++i)
    {
        juce::String w(rng.pick(wordPool));
        s << (i == 0 ? w : w.substring(0, 1).toUpperCase() + w.substring(1));
    }
    return s;
}

// Names a component by its type. Six in ten are built from an engine parameter; of the other four
// tenths a fifth, 8% in all, take a name from bowControls as it is; the remaining 32% are a prefix
// with one or two words and sometimes a number, such as "pnlRoomTone7". Names are not checked
// against earlier ones, so two components of a tree can share one.
juce::String componentName(Rng& rng, const juce::String& type)
{
    static const char* const prefixes[] = {"knb", "btn", "cmb", "lbl", "pnl", "sp", "tbl", "img"};
    for (int i = 0; i < 8; ++i)
        if (type == componentTypes[i])
        {
            if (rng.chance(0.6))
                return controlId(rng, prefixes[i]);
            if (rng.chance(0.2))
                return juce::String(bowControls[rng.next() % 30]);
            juce::String n(prefixes[i]);
            auto body = camelName(rng, rng.range(1, 2));
            n << body.substring(0, 1).toUpperCase() << body.substring(1);
            if (rng.chance(0.3))
                n << rng.range(1, 14);
            return n;
        }
    return "Knob" + juce::String(rng.range(1, 40));
}

juce::String colourText(Rng& rng)
{
    static const char* const colours[] = {"0xFF1A1715", "0xFFE8DCC2", "0xFFB08D57", "0x80000000", "0xFF2B2622",
                                          "0xFFF4EBD9", "0x33FFFFFF", "0xFF6E4B2A", "0xFFD4A35F", "0xFF000000"};
    if (rng.chance(0.7))
        return rng.pick(colours);
    // The OR sets the alpha byte, and the cast keeps the low 32 bits. With the top byte at FF the
    // text has eight digits without padding: low bits 0x12345678 give "0xFF345678". toUpperCase
    // applies to the digits only, so the x of the prefix stays small.
    return "0x" + juce::String::toHexString((int)(rng.next() | 0xFF000000u)).toUpperCase();
}

// ---------------------------------------------------------------------------------------------
// Module trees

juce::ValueTree editorStates(Rng& rng, bool root, bool script)
{
    // The states are stored as the texts "1" and "0" whatever the style of the tree around them.
    // For a root the tests on root come first and skip the draw, so a root has all four of the
    // shared states.
    juce::ValueTree es("EditorStates");
    if (root || rng.chance(0.6))
    {
        setProp(es, "BodyShown", rng.chance(0.7) ? "1" : "0");
        setProp(es, "Visible", rng.chance(0.8) ? "1" : "0");
        setProp(es, "Solo", "0");
    }
    if (root || rng.chance(0.5))
        setProp(es, "Folded", rng.chance(0.5) ? "1" : "0");
    // Scripts add which of their callbacks are open. For the other modules, one in five has
    // "Folded" set to "1" here, over whatever was drawn above.
    if (script)
    {
        setProp(es, "contentShown", rng.chance(0.8) ? "1" : "0");
        setProp(es, "onInitOpen", rng.chance(0.5) ? "1" : "0");
        if (rng.chance(0.4))
            setProp(es, "onNoteOnOpen", "0");
        if (rng.chance(0.4))
            setProp(es, "onControlOpen", "0");
    }
    else if (rng.chance(0.2))
        setProp(es, "Folded", "1");
    return es;
}

// Makes the common beginning of a module: type, name, bypass flag and editor states. Properties
// are written to the binary form in the order they were set, so what the callers add afterwards
// follows these three. That fixed start recurs from module to module, which is what a dictionary
// profits from.
juce::ValueTree processor(Rng& rng, const juce::String& type, const juce::String& id, bool script = false)
{
    juce::ValueTree p("Processor");
    setProp(p, "Type", type);
    setProp(p, "ID", id);
    setProp(p, "Bypassed", rng.chance(0.1));
    p.appendChild(editorStates(rng, false, script), nullptr);
    return p;
}

// Finds the module's list of children or makes it on the first call. A ValueTree is a handle to
// shared data, so what is appended to the returned value lands in p. The first call also fixes the
// list's place among the children of p, which is why callers make it before they append routing,
// content or interface data.
juce::ValueTree childProcessors(juce::ValueTree& p)
{
    auto c = p.getChildWithName("ChildProcessors");
    if (!c.isValid())
    {
        c = juce::ValueTree("ChildProcessors");
        p.appendChild(c, nullptr);
    }
    return c;
}

// Nine in ten channels lead to themselves; the rest lead to any channel or to -1. With two
// channels the usual result is Channel0 = 0, Send0 = -1, Channel1 = 1, Send1 = -1.
juce::ValueTree routingMatrix(Rng& rng, int channels)
{
    juce::ValueTree r("RoutingMatrix");
    setProp(r, "NumSourceChannels", channels);
    for (int i = 0; i < channels; ++i)
    {
        // The String made for the name lives until the call is over, and setProp has built its
        // Identifier by then. The pointer from toRawUTF8 must not be kept longer than that.
        setProp(r, ("Channel" + juce::String(i)).toRawUTF8(), rng.chance(0.9) ? i : rng.range(-1, channels - 1));
        setProp(r, ("Send" + juce::String(i)).toRawUTF8(), -1);
    }
    return r;
}

// Declared ahead because storedScript needs it while module trees are built, and its definition
// rests on the script writer further down. The same holds for contentTree below.
juce::String shortScript(Rng& rng, const juce::String& includeName);

juce::ValueTree contentTree(Rng& rng, int count, const ValueStyle& style);

// Packs a parameter's row and its value into one number: the row times 16384 plus a raw value of 0
// to 16383. Row 5 with raw 100 gives 81920 + 100 = 82020. The largest result, 27 * 16384 + 16383 =
// 458751, is far within what a double holds exactly, so no bit of either part is lost when it is
// stored as one.
int packedValue(Rng& rng)
{
    const int index = rng.range(0, 27);
    // Three in ten draws keep the raw value to 0, 1 or 2, so small steps are well represented
    // beside the full range.
    const int raw = rng.chance(0.3) ? rng.range(0, 2) : rng.range(0, 16383);
    return index * 16384 + raw;
}

juce::String sliderPackData(Rng& rng, int size)
{
    std::vector<float> values((size_t)size);
    for (auto& v : values)
        v = rng.chance(0.3) ? 0.0f : (float)roundTo(rng.uniform(-60.0, 1.0), 2);
    // The bytes of the floats as they lie in memory, put into JUCE's own base64 text. That text
    // starts with the number of bytes and a dot, so the pack of 14 sliders made by engineEffect
    // begins with "56.".
    juce::MemoryBlock mb(values.data(), values.size() * sizeof(float));
    return mb.toBase64Encoding();
}

// The hardcoded master effect that runs the product's node.
juce::ValueTree engineEffect(Rng& rng, const ValueStyle& style, bool fullState)
{
    // fullState tells where the node is used: in a module tree it also carries editor states and
    // an empty child list, while moduleState leaves both out for presets. The id and the network
    // name are the ones the generated scripts and networks use, so the same strings recur across
    // the corpora.
    juce::ValueTree p("Processor");
    setProp(p, "Type", "Hardcoded Master FX");
    setProp(p, "ID", "QO Engine");
    setProp(p, "Bypassed", style.flag(false));
    if (fullState)
        p.appendChild(editorStates(rng, false, false), nullptr);
    setProp(p, "Network", "quarn_orvel");
    // In packedValue's form this constant is 18 * 16384 + 1: row 18 with raw value 1. It is used
    // in three of ten nodes, so this exact value recurs; the others get a random one.
    setProp(p, "Data", style.num(rng.chance(0.3) ? 294913.0 : (double)packedValue(rng)));
    if (fullState)
        p.appendChild(juce::ValueTree("ChildProcessors"), nullptr);
    p.appendChild(routingMatrix(rng, 2), nullptr);
    juce::ValueTree packs("SliderPacks");
    juce::ValueTree pack("SliderPack");
    // One value for each of the fourteen entries of displayNames.
    setProp(pack, "EmbeddedData", sliderPackData(rng, 14));
    packs.appendChild(pack, nullptr);
    p.appendChild(packs, nullptr);
    return p;
}

// The component property tree a script processor keeps per device type.
juce::ValueTree componentProperties(Rng& rng, int count, int depth)
{
    // One function makes both the outer list and, called again for a panel, the list of what lies
    // inside it. The name of an inner list never reaches a sample, because only its children are
    // copied out below.
    juce::ValueTree list(depth == 0 ? "ContentProperties" : "childComponents");
    if (depth == 0)
        setProp(list, "DeviceType", "Desktop");
    for (int i = 0; i < count; ++i)
    {
        // ScriptSlider stands twice, so it is drawn in two cases of seven and the others in one.
        static const char* const types[] = {"ScriptSlider", "ScriptSlider", "ScriptButton",  "ScriptLabel",
                                            "ScriptPanel",  "ScriptImage",  "ScriptComboBox"};
        const juce::String type = rng.pick(types);
        juce::ValueTree c("Component");
        setProp(c, "type", type);
        setProp(c, "id", componentName(rng, type));
        // Whole numbers are made doubles on purpose: the binary form stores the type with the
        // value, so an int here would give other bytes.
        setProp(c, "x", (double)rng.range(0, 1200));
        setProp(c, "y", (double)rng.range(0, 700));
        if (rng.chance(0.7))
        {
            setProp(c, "width", (double)rng.range(16, 400));
            setProp(c, "height", (double)rng.range(16, 200));
        }
        if (type == "ScriptSlider")
        {
            if (rng.chance(0.6))
            {
                setProp(c, "filmstripImage", "{PROJECT_FOLDER}" + juce::String(rng.pick(wordPool)) + "_knob.png");
                setProp(c, "numStrips", rng.chance(0.5) ? "128" : "64");
            }
            if (rng.chance(0.5))
            {
                // The two limits are drawn apart, giving four possible pairs. Since the lower is 0
                // or -24 and the upper 1 or 24, the lower is below the upper in all of them.
                setProp(c, "min", rng.chance(0.6) ? 0.0 : -24.0);
                setProp(c, "max", rng.chance(0.6) ? 1.0 : 24.0);
                setProp(c, "defaultValue", roundTo(rng.uniform(), 2));
            }
            if (rng.chance(0.3))
                setProp(c, "suffix", rng.chance(0.5) ? " dB" : " ms");
        }
        else if (type == "ScriptLabel")
        {
            setProp(c, "text", juce::String(rng.pick(presetNames)));
            setProp(c, "fontName", rng.chance(0.5) ? "QO Serif" : (rng.chance(0.5) ? "QO Caps" : "QO Serif Bold"));
            setProp(c, "fontSize", (double)rng.range(10, 28));
            setProp(c, "editable", false);
        }
        else if (type == "ScriptPanel")
        {
            setProp(c, "bgColour", colourText(rng));
            if (rng.chance(0.5))
                setProp(c, "itemColour", colourText(rng));
            if (rng.chance(0.5))
                setProp(c, "allowCallbacks", "Clicks Only");
        }
        else if (type == "ScriptImage")
            setProp(c, "fileName", "{PROJECT_FOLDER}" + juce::String(rng.pick(wordPool)) + "_background.png");
        if (rng.chance(0.4))
            setProp(c, "saveInPreset", rng.chance(0.7));
        if (rng.chance(0.2))
            setProp(c, "visible", false);
        // The depth test ends the recursion: a panel at depth 0 or 1 can hold one to six
        // components, a panel at depth 2 holds none.
        if (type == "ScriptPanel" && depth < 2 && rng.chance(0.6))
        {
            auto children = componentProperties(rng, rng.range(1, 6), depth + 1);
            // A ValueTree can have only one parent, and these children still belong to the
            // temporary list. Appending copies leaves that list whole while the loop counts
            // through it; the components end up directly below the panel's own node.
            for (int k = 0; k < children.getNumChildren(); ++k)
                c.appendChild(children.getChild(k).createCopy(), nullptr);
        }
        list.appendChild(c, nullptr);
    }
    return list;
}

juce::ValueTree uiData(Rng& rng, int count)
{
    juce::ValueTree ui("UIData");
    ui.appendChild(componentProperties(rng, count, 0), nullptr);
    return ui;
}

// Gives a module's script in one of three forms. For the interface script the fixed include text
// comes in 60% of cases, a reference to an external file in 12% (0.4 * 0.3) and a written script
// in 28%. Other modules get the reference in 30% and a written script in 70%. The id matters for
// the last form: "Interface" becomes "Interface.js", by which shortScript tells the main script
// from the rest.
juce::String storedScript(Rng& rng, bool interfaceScript, const juce::String& id)
{
    if (interfaceScript && rng.chance(0.6))
        return "include(\"QuarnOrvel.js\");function onNoteOn()\n{\n\t\n}\n function onNoteOff()\n{\n\t\n}\n "
               "function onController()\n{\n\t\n}\n function onTimer()\n{\n\t\n}\n function onControl(number, "
               "value)\n{\n\t\n}\n ";
    if (rng.chance(0.3))
        return "{EXTERNAL_SCRIPT}" + juce::String(productFolder) + "/" + id + ".js";
    return shortScript(rng, id + ".js");
}

// A module type and its attributes in the order they are written. A type with an empty list gets
// just the properties shared by its group.
struct ModuleKind
{
    const char* type;
    std::vector<const char*> attributes;
};

// The table is built on the first call and then kept, so the references that callers take to its
// entries stay valid for the rest of the run. A type's place does not matter here, as modulator
// draws over the whole table.
const std::vector<ModuleKind>& modulatorKinds()
{
    static const std::vector<ModuleKind> kinds = {
        {"Constant", {}},
        {"Velocity", {"UseTable", "Inverted", "DecibelMode"}},
        {"KeyNumber", {}},
        {"Random", {"UseTable"}},
        {"ArrayModulator", {}},
        {"EventDataModulator", {"SlotIndex", "DefaultValue"}},
        {"SimpleEnvelope", {"Monophonic", "Retrigger", "Attack", "Release", "LinearMode"}},
        {"AHDSR",
         {"Monophonic", "Retrigger", "Attack", "AttackLevel", "Hold", "Decay", "Sustain", "Release", "AttackCurve",
          "DecayCurve", "EcoMode"}},
        {"TableEnvelope", {"Monophonic", "Retrigger", "Attack", "Release"}},
        {"MPEModulator",
         {"Monophonic", "Retrigger", "GestureCC", "SmoothingTime", "DefaultValue", "SmoothedIntensity"}},
        {"EventDataEnvelope", {"Monophonic", "Retrigger", "SlotIndex", "DefaultValue", "SmoothingTime"}},
        {"LFO",
         {"Frequency", "FadeIn", "WaveFormType", "Legato", "TempoSync", "SmoothingTime", "NumSteps", "LoopEnabled",
          "PhaseOffset", "SyncToMasterClock", "IgnoreNoteOn"}},
        {"MidiController", {"Inverted", "UseTable", "ControllerNumber", "SmoothTime", "DefaultValue"}},
        {"PitchWheel", {"Inverted", "UseTable", "SmoothTime"}},
        {"MacroModulator", {"MacroIndex", "SmoothTime", "UseTable"}},
        {"ScriptTimeVariantModulator", {}},
        {"Hardcoded Timevariant Modulator", {}},
    };
    return kinds;
}

// The order matters: moduleState draws from the first thirteen entries only, "PolyphonicFilter" to
// "Analyser", which leaves out the script, hardcoded, slot and empty kinds after them. A plain
// effect added to the table should stand before "ScriptFX", with the 13 there raised.
const std::vector<ModuleKind>& effectKinds()
{
    static const std::vector<ModuleKind> kinds = {
        {"PolyphonicFilter", {"Gain", "Frequency", "Q", "Mode", "Quality", "BipolarIntensity"}},
        {"CurveEq", {"NumFilters", "FFTEnabled"}},
        {"StereoFX", {"Pan", "Width"}},
        {"SimpleReverb", {"RoomSize", "Damping", "WetLevel", "DryLevel", "Width", "FreezeMode"}},
        {"SimpleGain", {"Gain", "Delay", "Width", "Balance", "InvertPolarity"}},
        {"Convolution",
         {"DryGain", "WetGain", "Latency", "ImpulseLength", "ProcessInput", "UseBackgroundThread", "Predelay", "HiCut",
          "Damping", "FFTType"}},
        {"Delay",
         {"DelayTimeLeft", "DelayTimeRight", "FeedbackLeft", "FeedbackRight", "LowPassFreq", "HiPassFreq", "Mix",
          "TempoSync"}},
        {"Chorus", {"Rate", "Width", "Feedback", "Delay"}},
        {"PhaseFX", {"Frequency1", "Frequency2", "Feedback", "Mix"}},
        {"Saturator", {"Saturation", "WetAmount", "PreGain", "PostGain"}},
        {"Dynamics",
         {"GateEnabled", "GateThreshold", "GateAttack", "GateRelease", "CompressorEnabled", "CompressorThreshold",
          "CompressorRatio", "CompressorAttack", "CompressorRelease", "CompressorMakeup", "LimiterEnabled",
          "LimiterThreshold"}},
        {"ShapeFX",
         {"BiasLeft", "BiasRight", "HighPass", "LowPass", "Mode", "Oversampling", "Gain", "Reduce", "Autogain",
          "LimitInput", "Drive", "Mix", "BypassFilters"}},
        {"Analyser", {"PreviewType", "BufferSize"}},
        {"ScriptFX", {}},
        {"Hardcoded Master FX", {}},
        {"SlotFX", {}},
        {"EmptyFX", {}},
    };
    return kinds;
}

// Chooses a plausible range from the spelling of the name, and the first test that fits decides.
// "AttackLevel" is not exactly "Attack", so it goes on to the level rule and gets -60 to 6.
// "GateAttack" fits no rule and gets 0 to 1 from the last line. A new attribute is therefore worth
// tracing through the tests before it is added to a table.
double attributeValue(Rng& rng, const juce::String& name)
{
    if (name.contains("Enabled") || name.startsWith("Use") || name == "Inverted" || name == "Legato" ||
        name == "TempoSync" || name == "Monophonic" || name == "Retrigger" || name == "EcoMode" ||
        name == "FreezeMode" || name == "InvertPolarity" || name == "LinearMode" || name == "Autogain")
        return rng.chance(0.5) ? 1.0 : 0.0;
    if (name.contains("Time") || name == "Attack" || name == "Release" || name == "Decay" || name == "Hold")
        return roundTo(rng.uniform(1.0, 2000.0), rng.range(0, 2));
    if (name.contains("Freq"))
        return roundTo(rng.uniform(20.0, 20000.0), rng.range(0, 1));
    if (name.contains("Gain") || name.contains("Level") || name.contains("Threshold"))
        return roundTo(rng.uniform(-60.0, 6.0), 1);
    if (name.contains("Index") || name.contains("Number") || name == "Mode" || name == "NumSteps" ||
        name == "WaveFormType" || name == "NumFilters")
        return (double)rng.range(0, 16);
    return roundTo(rng.uniform(), rng.range(1, 3));
}

// Flags among the attributes are stored as the doubles 1.0 and 0.0 too, not as bools.
void addAttributes(Rng& rng, juce::ValueTree& p, const ModuleKind& kind)
{
    for (auto* a : kind.attributes)
        setProp(p, a, attributeValue(rng, a));
}

// Modulators and chains contain each other. Both pass on depth + 1, and modulator adds inner
// chains only below depth 3, which is what ends the recursion.
juce::ValueTree modulatorChain(Rng& rng, const juce::String& id, int depth, bool emptyLikely);

juce::ValueTree modulator(Rng& rng, int depth)
{
    const auto& kinds = modulatorKinds();
    const auto& kind = kinds[rng.next() % kinds.size()];
    // Spaces are taken out of the type for the id: "Hardcoded Timevariant Modulator" gives
    // "HardcodedTimevariantModulator3". Four in ten ids are replaced just below by two random
    // words and the type with its spaces.
    juce::String id = juce::String(kind.type).removeCharacters(" ") + juce::String(rng.range(1, 6));
    if (rng.chance(0.4))
        id = camelName(rng, 2) + " " + juce::String(kind.type);
    auto p = processor(rng, kind.type, id);
    setProp(p, "Intensity", roundTo(rng.uniform(), 2));
    addAttributes(rng, p, kind);
    auto c = childProcessors(p);
    juce::String t(kind.type);
    if (depth < 3 && (t == "AHDSR" || t == "LFO" || t == "SimpleEnvelope" || t == "TableEnvelope"))
    {
        static const char* const internal[] = {"Intensity Modulation", "Frequency Modulation", "AttackTime Modulation",
                                               "Release Modulation",   "Decay Modulation",     "Sustain Modulation"};
        // An AHDSR gets five chains, the others one. For the AHDSR the offset of 2 starts at the
        // attack entry and wraps round: indices 2, 3, 4, 5 and then 6 % 6 = 0, so the intensity
        // chain comes last. The others take index 0, the intensity chain alone.
        const int n = t == "AHDSR" ? 5 : 1;
        for (int i = 0; i < n; ++i)
            c.appendChild(modulatorChain(rng, internal[(i + (t == "AHDSR" ? 2 : 0)) % 6], depth + 1, true), nullptr);
    }
    if (t == "TableEnvelope" || (t == "Velocity" && rng.chance(0.5)))
        setProp(p, "TableData", "24...............vO...f+....9C...vO");
    return p;
}

// Makes a chain and fills it at random. The child list is there even when nothing is put in it, so
// an empty chain is still a full node in the sample.
juce::ValueTree modulatorChain(Rng& rng, const juce::String& id, int depth, bool emptyLikely)
{
    auto p = processor(rng, "ModulatorChain", id);
    setProp(p, "Intensity", rng.chance(0.8) ? 1.0 : roundTo(rng.uniform(), 2));
    auto c = childProcessors(p);
    // With emptyLikely, 85% of the chains stay empty. Without it no draw is made, yet the count
    // below starts at 0, so such a chain can be empty as well. At depth 0 it holds up to four
    // modulators, deeper up to two.
    if (!emptyLikely || rng.chance(0.15))
    {
        const int n = rng.range(0, depth == 0 ? 4 : 2);
        for (int i = 0; i < n; ++i)
            c.appendChild(modulator(rng, depth + 1), nullptr);
    }
    return p;
}

// Draws one of the effect kinds evenly and builds it with the parts that kind has. The child list
// is made before the routing matrix and the script content, so the children keep that order in all
// effects that come through here.
juce::ValueTree effect(Rng& rng, int depth)
{
    const auto& kinds = effectKinds();
    const auto& kind = kinds[rng.next() % kinds.size()];
    juce::String t(kind.type);
    juce::String id = t.removeCharacters(" ") + juce::String(rng.range(1, 4));
    // Most hardcoded effects take the product's own form and leave here. The remaining four in ten
    // go on as plain modules and get a network name and some engine parameters as properties
    // further down.
    if (t == "Hardcoded Master FX" && rng.chance(0.6))
        return engineEffect(rng, ValueStyle(), true);
    auto p = processor(rng, t, id, t == "ScriptFX");
    addAttributes(rng, p, kind);
    if (t == "Hardcoded Master FX")
    {
        setProp(p, "Network", rng.chance(0.7) ? juce::String("quarn_orvel") : camelName(rng, 2).toLowerCase());
        for (int i = 0; i < rng.range(0, 3); ++i)
            setProp(p, engineParameters[rng.next() % 28], roundTo(rng.uniform(), 3));
    }
    if (t == "ScriptFX")
        setProp(p, "Script", storedScript(rng, false, id));
    if (t == "SlotFX")
        setProp(p, "EffectType", kinds[rng.next() % kinds.size()].type);
    auto c = childProcessors(p);
    // These kinds can be modulated, so they carry chains of their own. The chains are asked for as
    // mostly empty, which keeps an effect from growing into a large tree.
    if (t == "PolyphonicFilter" || t == "StereoFX" || t == "Saturator")
    {
        c.appendChild(modulatorChain(rng, "Frequency Modulation", depth + 1, true), nullptr);
        c.appendChild(modulatorChain(rng, "Gain Modulation", depth + 1, true), nullptr);
        if (t == "PolyphonicFilter")
            c.appendChild(modulatorChain(rng, "Bipolar Freq Modulation", depth + 1, true), nullptr);
    }
    if (rng.chance(0.6) || t == "Hardcoded Master FX")
        p.appendChild(routingMatrix(rng, 2), nullptr);
    if (t == "ScriptFX")
    {
        if (rng.chance(0.7))
            p.appendChild(contentTree(rng, rng.range(1, 8), ValueStyle()), nullptr);
        p.appendChild(uiData(rng, rng.range(0, 6)), nullptr);
    }
    return p;
}

// In the product's tree the engine effect stands first, followed by at most two others; a general
// tree gets up to five effects and no fixed first one.
juce::ValueTree effectChain(Rng& rng, int depth, bool product)
{
    auto p = processor(rng, "EffectChain", "FX");
    auto c = childProcessors(p);
    if (product)
    {
        c.appendChild(engineEffect(rng, ValueStyle(), true), nullptr);
    }
    const int n = product ? rng.range(0, 2) : rng.range(0, 5);
    for (int i = 0; i < n; ++i)
        c.appendChild(effect(rng, depth + 1), nullptr);
    return p;
}

// With interfaceScript the node is the one script processor named "Interface", the name by which
// midiAutomation, userPreset and the written scripts refer to it. Otherwise one of twelve kinds is
// drawn.
juce::ValueTree midiProcessor(Rng& rng, bool interfaceScript)
{
    static const char* const types[] = {"ScriptProcessor",     "Transposer",    "MidiPlayer",     "ChokeGroupProcessor",
                                        "LegatoWithRetrigger", "CCSwapper",     "ReleaseTrigger", "CC2Note",
                                        "ChannelFilter",       "ChannelSetter", "MidiMuter",      "Arpeggiator"};
    juce::String type = interfaceScript ? juce::String("ScriptProcessor") : juce::String(rng.pick(types));
    juce::String id = interfaceScript ? juce::String("Interface") : type + juce::String(rng.range(1, 3));
    // Three in ten of the other kinds get the extra script states, content and interface data as
    // well. For the interface script the first test is already true, so no number is drawn.
    const bool script = type == "ScriptProcessor" || (!interfaceScript && rng.chance(0.3));
    auto p = processor(rng, type, id, script);
    if (type == "Transposer")
        setProp(p, "TransposeAmount", (double)rng.range(-12, 12));
    if (type == "ScriptProcessor")
        setProp(p, "Script", storedScript(rng, interfaceScript, id));
    else if (type != "MidiPlayer" && type != "ChokeGroupProcessor" && type != "Transposer")
        setProp(p, "Script", "");
    if (type == "MidiPlayer")
    {
        setProp(p, "CurrentSequence", (double)rng.range(1, 4));
        setProp(p, "CurrentTrack", 1.0);
        setProp(p, "LoopEnabled", true);
        setProp(p, "LoopStart", 0.0);
        setProp(p, "LoopEnd", 1.0);
        setProp(p, "PlaybackSpeed", 1.0);
    }
    // Called for what it does and not for its result: it puts the empty child list before the
    // content and interface data appended below.
    childProcessors(p);
    if (script)
    {
        p.appendChild(contentTree(rng, interfaceScript ? rng.range(8, 40) : rng.range(0, 6), ValueStyle()), nullptr);
        p.appendChild(uiData(rng, interfaceScript ? rng.range(0, 30) : rng.range(0, 4)), nullptr);
    }
    return p;
}

void soundGeneratorProperties(Rng& rng, juce::ValueTree& p)
{
    setProp(p, "Gain", rng.chance(0.5) ? 1.0 : roundTo(rng.uniform(0.1, 1.0), 4));
    setProp(p, "Balance", rng.chance(0.8) ? 0.0 : roundTo(rng.uniform(-1.0, 1.0), 2));
    setProp(p, "VoiceLimit", rng.chance(0.7) ? 64.0 : (double)rng.range(1, 256));
    setProp(p, "KillFadeTime", rng.chance(0.8) ? 20.0 : (double)rng.range(1, 200));
    setProp(p, "IconColour", rng.chance(0.6) ? juce::String("0") : colourText(rng));
}

juce::ValueTree soundGenerator(Rng& rng, int depth, bool product);

// Adds the four lists every sound generator starts with, in the order MIDI, gain, pitch and
// effects. A product tree has the interface script as its first MIDI processor, and its two
// modulation chains are mostly empty, since product is passed on as emptyLikely.
void addFixedChains(Rng& rng, juce::ValueTree& p, int depth, bool product)
{
    auto c = childProcessors(p);
    auto midi = processor(rng, "MidiProcessorChain", "Midi Processor");
    auto mc = childProcessors(midi);
    if (product)
        mc.appendChild(midiProcessor(rng, true), nullptr);
    // n is drawn once, in the loop's initialiser, so the count is fixed before the first pass.
    // Many loops below are written this way; a draw in the condition would be repeated on each
    // pass and use up further numbers.
    for (int i = 0, n = product ? rng.range(0, 1) : rng.range(0, 3); i < n; ++i)
        mc.appendChild(midiProcessor(rng, false), nullptr);
    c.appendChild(midi, nullptr);
    c.appendChild(modulatorChain(rng, "GainModulation", 0, product), nullptr);
    c.appendChild(modulatorChain(rng, "PitchModulation", 0, product), nullptr);
    c.appendChild(effectChain(rng, depth, product), nullptr);
}

// Builds a synth with all that hangs below it. Depth 0 is the root and is always a "SynthChain";
// deeper ones are drawn from eleven types. product makes the tree that carries the engine effect,
// and such a tree holds no further synths.
juce::ValueTree soundGenerator(Rng& rng, int depth, bool product)
{
    static const char* const types[] = {"StreamingSampler", "SineSynth",   "WaveSynth",    "Noise",
                                        "WavetableSynth",   "AudioLooper", "ScriptSynth",  "SilentSynth",
                                        "SynthChain",       "SynthGroup",  "SendContainer"};
    juce::String type = depth == 0 ? juce::String("SynthChain") : juce::String(rng.pick(types));
    // From depth 2 on, chains and groups become plain sine synths, so the nesting stays shallow. A
    // "SendContainer" is kept and can go deeper, but it is one type in eleven and holds at most
    // two synths, so the trees run out soon.
    if (depth >= 2 && (type == "SynthChain" || type == "SynthGroup"))
        type = "SineSynth";
    juce::String id = depth == 0 ? juce::String(product || rng.chance(0.5) ? productName : "Master Chain")
                                 : (rng.chance(0.5) ? camelName(rng, 2) : type + juce::String(rng.range(1, 4)));
    juce::ValueTree p("Processor");
    setProp(p, "Type", type);
    setProp(p, "ID", id);
    // The root is never bypassed, and no number is drawn for it.
    setProp(p, "Bypassed", depth > 0 && rng.chance(0.1));
    soundGeneratorProperties(rng, p);
    if (type == "StreamingSampler")
    {
        setProp(p, "PreloadSize", 8192.0);
        setProp(p, "BufferSize", 4096.0);
        setProp(p, "VoiceAmount", 64.0);
        setProp(p, "SamplerRepeatMode", 3.0);
        setProp(p, "RRGroupAmount", 1.0);
        setProp(p, "PitchTracking", true);
        setProp(p, "OneShot", false);
        setProp(p, "CrossfadeGroups", false);
        setProp(p, "Purged", false);
        setProp(p, "Reversed", false);
        setProp(p, "NumChannels", 1);
        setProp(p, "UseStaticMatrix", false);
        setProp(p, "Group0Table", "");
        setProp(p, "SampleMapID", juce::String(rng.pick(instruments)).replace(" ", "_") + "/" + camelName(rng, 1));
    }
    else if (type == "SineSynth")
    {
        setProp(p, "OctaveTranspose", (double)rng.range(-2, 2));
        setProp(p, "SemiTones", (double)rng.range(-12, 12));
        setProp(p, "UseFreqRatio", false);
        setProp(p, "CoarseFreqRatio", 1.0);
        setProp(p, "FineFreqRatio", 0.0);
        setProp(p, "SaturationAmount", roundTo(rng.uniform(), 2));
    }
    else if (type == "WaveSynth")
    {
        setProp(p, "OctaveTranspose1", (double)rng.range(-2, 2));
        setProp(p, "WaveForm1", (double)rng.range(1, 9));
        setProp(p, "Detune1", 0.0);
        setProp(p, "Pan1", 0.0);
        setProp(p, "OctaveTranspose2", (double)rng.range(-2, 2));
        setProp(p, "WaveForm2", (double)rng.range(1, 9));
        setProp(p, "Detune2", roundTo(rng.uniform(-10.0, 10.0), 1));
        setProp(p, "Pan2", 0.0);
        setProp(p, "Mix", 0.5);
        setProp(p, "EnableSecondOscillator", true);
    }
    else if (type == "ScriptSynth")
        setProp(p, "Script", storedScript(rng, false, id));
    p.appendChild(editorStates(rng, depth == 0, false), nullptr);
    addFixedChains(rng, p, depth, product);
    // Finds the list that addFixedChains has just filled, so the sampler's own chains and the
    // inner synths come after the four fixed ones.
    auto c = childProcessors(p);
    if (type == "StreamingSampler")
    {
        c.appendChild(modulatorChain(rng, "Sample Start", 1, true), nullptr);
        c.appendChild(modulatorChain(rng, "Group Fade", 1, true), nullptr);
    }
    // The root gets one to four synths and so is never bare; a container further down can have
    // none.
    if (!product && (type == "SynthChain" || type == "SynthGroup" || type == "SendContainer"))
        for (int i = 0, n = rng.range(depth == 0 ? 1 : 0, depth == 0 ? 4 : 2); i < n; ++i)
            c.appendChild(soundGenerator(rng, depth + 1, false), nullptr);
    p.appendChild(routingMatrix(rng, 2), nullptr);
    if (type == "StreamingSampler" && rng.chance(0.3))
        p.appendChild(juce::ValueTree("channels"), nullptr);
    return p;
}

// Eight macros with all their values as text, whatever the style of the tree they go into. Seven
// in ten stand at 0, so the eight nodes are nearly alike and pack well.
juce::ValueTree macroControls(Rng& rng)
{
    juce::ValueTree m("macro_controls");
    for (int i = 0; i < 8; ++i)
    {
        juce::ValueTree macro("macro");
        setProp(macro, "name", "Macro " + juce::String(i + 1));
        setProp(macro, "value", juce::String(rng.chance(0.7) ? 0.0 : roundTo(rng.uniform(0.0, 127.0), 1)));
        setProp(macro, "midi_cc", "-1");
        m.appendChild(macro, nullptr);
    }
    return m;
}

// Makes up to six controller assignments; none at all is possible, and then the node is still
// there without children.
juce::ValueTree midiAutomation(Rng& rng, const ValueStyle& style)
{
    juce::ValueTree m("MidiAutomation");
    for (int i = 0, n = rng.range(0, 6); i < n; ++i)
    {
        juce::ValueTree c("Controller");
        setProp(c, "Controller", style.integer(rng.range(1, 127)));
        setProp(c, "Processor", rng.chance(0.7) ? juce::String("Interface") : juce::String("QO Engine"));
        setProp(c, "MacroIndex", style.integer(-1));
        // One draw serves both "End" and "FullEnd", so an assignment covers the control's whole
        // range, 0 to 1 or 0 to 100.
        const double end = rng.chance(0.7) ? 1.0 : 100.0;
        setProp(c, "Start", style.num(0.0));
        setProp(c, "End", style.num(end));
        setProp(c, "FullStart", style.num(0.0));
        setProp(c, "FullEnd", style.num(end));
        setProp(c, "Skew", style.num(rng.chance(0.7) ? 1.0 : roundTo(rng.uniform(0.2, 1.0), 4)));
        setProp(c, "Interval", style.num(rng.chance(0.8) ? 0.01 : 1.0));
        setProp(c, "Converter",
                rng.chance(0.6) ? juce::String("")
                                : juce::String("37.nT6K8CBGgC..VEFa0U1Pu4lckIGckIG.ADPXiQWZ1UF.ADf..."));
        setProp(c, "Attribute", rng.pick(bowControls));
        setProp(c, "Inverted", style.flag(rng.chance(0.1)));
        m.appendChild(c, nullptr);
    }
    return m;
}

juce::ValueTree mpeData(Rng& rng, const ValueStyle& style)
{
    juce::ValueTree m("MPEData");
    setProp(m, "Enabled", style.flag(rng.chance(0.2)));
    return m;
}

// The usual sample of the module corpus. Nearly half are the product's own tree and the rest
// general ones, so the dictionary serves both. The macro, automation and MPE nodes come after the
// routing matrix, each in four of five trees.
juce::ValueTree moduleTree(Rng& rng)
{
    const bool product = rng.chance(0.45);
    auto root = soundGenerator(rng, 0, product);
    if (rng.chance(0.8))
        root.appendChild(macroControls(rng), nullptr);
    if (rng.chance(0.8))
        root.appendChild(midiAutomation(rng, ValueStyle()), nullptr);
    if (rng.chance(0.8))
        root.appendChild(mpeData(rng, ValueStyle()), nullptr);
    return root;
}

// ---------------------------------------------------------------------------------------------
// Interface content and user presets

juce::var controlValue(Rng& rng, const juce::String& type, const ValueStyle& style)
{
    if (type == "ScriptButton")
        return style.num(rng.chance(0.5) ? 1.0 : 0.0);
    // Counted from 1, one value for each name in instruments. The written callbacks subtract 1
    // from it to get an index.
    if (type == "ScriptComboBox")
        return style.num((double)rng.range(1, 19));
    if (type == "ScriptLabel")
        return juce::var(juce::String(rng.pick(presetNames)));
    // Half the panels hold a number and half a text such as JSON{"page":2,"open":true}. Like the
    // label's text above, this one is a string in both styles.
    if (type == "ScriptPanel")
        return rng.chance(0.5) ? style.num(0.0)
                               : juce::var(juce::String("JSON{\"page\":") + juce::String(rng.range(0, 3)) +
                                           ",\"open\":" + (rng.chance(0.5) ? "true" : "false") + "}");
    if (type == "ScriptSliderPack" || type == "ScriptTable")
        return style.num(0.0);
    const int decimals = rng.range(0, 4);
    return style.num(roundTo(rng.chance(0.3) ? rng.uniform(-24.0, 24.0) : rng.uniform(), decimals));
}

// Writes the saved values of a script's controls. Sliders make up about 61%: 55% are set directly,
// and one in eight of the other 45% is drawn as a slider too.
juce::ValueTree contentTree(Rng& rng, int count, const ValueStyle& style)
{
    juce::ValueTree content("Content");
    for (int i = 0; i < count; ++i)
    {
        juce::ValueTree c("Control");
        juce::String type = rng.chance(0.55) ? juce::String("ScriptSlider") : juce::String(rng.pick(componentTypes));
        // Images are turned into buttons, so no image stands among the saved values. Buttons come
        // to two eighths of the 45%, about 11%.
        if (type == "ScriptImage")
            type = "ScriptButton";
        setProp(c, "type", type);
        setProp(c, "id", componentName(rng, type));
        setProp(c, "value", controlValue(rng, type, style));
        if (type == "ScriptSliderPack")
        {
            // The index % 52 reaches just the letters of the literal below and not its terminating
            // zero, so no zero character gets into the text.
            juce::String d("64.");
            for (int k = 0; k < rng.range(6, 20); ++k)
                d << juce::String::charToString(
                    (juce::juce_wchar)("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"[rng.next() % 52]));
            d << "...vO...vO...vO";
            setProp(c, "data", d);
        }
        else if (type == "ScriptTable")
            setProp(c, "data", "24..............A...vO...f+....9C...vO");
        content.appendChild(c, nullptr);
    }
    return content;
}

// The state of one module as a preset stores it. Six in ten are the engine effect in its short
// form. The rest pass their attributes through style, unlike addAttributes, because a preset read
// from XML holds them as text.
juce::ValueTree moduleState(Rng& rng, const ValueStyle& style)
{
    if (rng.chance(0.6))
        return engineEffect(rng, style, false);
    juce::ValueTree p("Processor");
    // 13 keeps the draw to the plain effects at the head of effectKinds.
    const auto& kind = effectKinds()[rng.next() % 13];
    setProp(p, "Type", kind.type);
    setProp(p, "ID", juce::String(kind.type) + juce::String(rng.range(1, 3)));
    setProp(p, "Bypassed", style.flag(rng.chance(0.1)));
    for (auto* a : kind.attributes)
        setProp(p, a, style.num(attributeValue(rng, a)));
    if (rng.chance(0.5))
        p.appendChild(routingMatrix(rng, 2), nullptr);
    return p;
}

juce::ValueTree customJson(Rng& rng, const ValueStyle& style)
{
    juce::ValueTree c("CustomJSON");
    // A name can be drawn more than once, and setProp then replaces the earlier value. The node
    // can therefore hold fewer than n of these properties. Snake-case and camel-case names are
    // mixed about evenly.
    for (int i = 0, n = rng.range(4, 30); i < n; ++i)
        setProp(c, rng.chance(0.5) ? engineParameters[rng.next() % 28] : bowControls[(i + rng.range(0, 3)) % 30],
                style.num(roundTo(rng.uniform(), rng.range(1, 5))));
    setProp(c, "Instrument", juce::String(rng.pick(instruments)));
    if (rng.chance(0.5))
    {
        juce::ValueTree page("Display");
        setProp(page, "Page", style.integer(rng.range(0, 3)));
        setProp(page, "Theme", rng.chance(0.5) ? "Dark" : "Light");
        c.appendChild(page, nullptr);
    }
    return c;
}

// One preset: a version, a few optional texts, then either the interface's control values (85%) or
// a free property node, and after that the optional module, automation, MPE and macro nodes. style
// is handed to the parts that have typed values, so one preset keeps to one style there.
juce::ValueTree userPreset(Rng& rng, const ValueStyle& style)
{
    juce::ValueTree p("Preset");
    setProp(p, "Version",
            rng.chance(0.6) ? juce::String("1.2.0")
                            : "1." + juce::String(rng.range(0, 2)) + "." + juce::String(rng.range(0, 9)));
    if (rng.chance(0.1))
        setProp(p, "RequiredExpansions", juce::String(rng.pick(bankNames)) + " Pack;");
    if (rng.chance(0.3))
        setProp(p, "Notes",
                juce::String("A ") + rng.pick(wordPool) + " patch for " + rng.pick(instruments) + " lines.");
    if (rng.chance(0.35))
        setProp(p, "Tags", juce::String(rng.pick(bankNames)) + ";" + rng.pick(instruments));
    if (rng.chance(0.85))
    {
        auto content = contentTree(rng, rng.range(10, 60), style);
        // Set here and not in contentTree, because in a module tree the same content lies inside
        // the processor it belongs to and needs no name for it.
        content.setProperty("Processor", "Interface", nullptr);
        p.appendChild(content, nullptr);
    }
    else
        p.appendChild(customJson(rng, style), nullptr);
    if (rng.chance(0.6))
    {
        juce::ValueTree modules("Modules");
        for (int i = 0, n = rng.range(1, 3); i < n; ++i)
            modules.appendChild(moduleState(rng, style), nullptr);
        p.appendChild(modules, nullptr);
    }
    if (rng.chance(0.7))
        p.appendChild(midiAutomation(rng, style), nullptr);
    if (rng.chance(0.7))
        p.appendChild(mpeData(rng, style), nullptr);
    if (rng.chance(0.2))
        p.appendChild(macroControls(rng), nullptr);
    return p;
}

juce::ValueTree presetEntry(Rng& rng, const ValueStyle& style)
{
    juce::ValueTree e("PresetFile");
    setProp(e, "FileName",
            juce::String(rng.pick(presetNames)) + (rng.chance(0.3) ? " " + juce::String(rng.range(2, 9)) : ""));
    setProp(e, "isDirectory", style.flag(false));
    e.appendChild(userPreset(rng, style), nullptr);
    return e;
}

// Builds a preset folder as a tree: banks hold categories and presets, categories hold presets,
// and presets can also lie at the top. Everything here is in text style. All the counts of banks,
// categories and loose presets can be 0, so a root without children is a possible sample.
juce::ValueTree userPresetList(Rng& rng)
{
    ValueStyle style{true};
    juce::ValueTree root("UserPresets");
    for (int b = 0, nb = rng.range(0, 4); b < nb; ++b)
    {
        juce::ValueTree bank("Bank");
        // Adding 0 to 2 to the position lets the names vary while they stay roughly in order; two
        // banks of one tree can get the same name.
        setProp(bank, "FileName", juce::String(bankNames[(b + rng.range(0, 2)) % 8]));
        setProp(bank, "isDirectory", style.flag(true));
        for (int c = 0, nc = rng.range(0, 3); c < nc; ++c)
        {
            juce::ValueTree category("Category");
            setProp(category, "FileName", juce::String(instruments[rng.next() % 19]));
            setProp(category, "isDirectory", style.flag(true));
            for (int i = 0, n = rng.range(1, 5); i < n; ++i)
                category.appendChild(presetEntry(rng, style), nullptr);
            bank.appendChild(category, nullptr);
        }
        for (int i = 0, n = rng.range(0, 3); i < n; ++i)
            bank.appendChild(presetEntry(rng, style), nullptr);
        root.appendChild(bank, nullptr);
    }
    for (int i = 0, n = rng.range(0, 3); i < n; ++i)
        root.appendChild(presetEntry(rng, style), nullptr);
    return root;
}

// ---------------------------------------------------------------------------------------------
// Sample maps

juce::String noteName(int note)
{
    // Gives the name with the octave counted from -2: note 60 has 60 % 12 = 0 and 60 / 12 - 2 = 3,
    // so it is "C3"; note 61 is "Db3" and note 0 is "C-2". The note must not be negative, or the
    // index would be too.
    static const char* const names[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    return juce::String(names[note % 12]) + juce::String(note / 12 - 2);
}

juce::String envelopeTable(Rng& rng)
{
    static const char* const tables[] = {
        "24...............vO...f+....9C...vO", "36............nA...vO...f+....9C..PC...vO",
        "48...............vO..fPO...f+.....KA...vO", "24..........9C...vO...f+....9C...vO"};
    return rng.pick(tables);
}

// Builds a map with one sample for each root note, velocity layer and round robin group. The
// choices that a whole library shares, such as folder, articulation, path prefix, file type and
// layout, are drawn once before the loops. File names within a map thus differ only in note,
// layer, group and microphone. The largest map has 49 roots, 5 layers and 4 groups, 980 samples.
juce::ValueTree sampleMap(Rng& rng)
{
    ValueStyle style{rng.chance(0.7)};
    juce::ValueTree map("samplemap");
    const juce::String instrument = rng.pick(instruments);
    const juce::String folder =
        rng.chance(0.5) ? instrument.replace(" ", "_") : juce::String(instrumentStems[rng.next() % 19]);
    static const char* const articulations[] = {"sustain",   "staccato", "legato",  "tremolo",
                                                "pizzicato", "spiccato", "marcato", "harmonics"};
    const juce::String articulation = rng.pick(articulations);
    // Mode 2 comes in 35% of the maps, mode 1 in 9.75% (0.65 * 0.15) and mode 0 in the rest. The
    // mode decides which properties follow: 2 adds the offsets into a joint file to the samples, 1
    // adds a path to the map and running ids to the samples.
    const int saveMode = rng.chance(0.35) ? 2 : (rng.chance(0.15) ? 1 : 0);
    const int rrGroups = rng.chance(0.6) ? 1 : rng.range(2, 4);
    const int mics = rng.chance(0.7) ? 1 : rng.range(2, 3);
    static const char* const micNames[] = {"Close", "Room", "Far", "Direct", "Stereo"};

    setProp(map, "ID",
            folder + "/" + folder + "_" + articulation + (rng.chance(0.3) ? "_" + juce::String(rng.range(1, 3)) : ""));
    setProp(map, "SaveMode", style.integer(saveMode));
    setProp(map, "RRGroupAmount", style.integer(rrGroups));
    juce::String micText;
    for (int m = 0; m < mics; ++m)
        micText << micNames[m] << ";";
    // A map with one microphone has either a lone ";" or "Close;". With two it is "Close;Room;",
    // in the order in which the samples list their files.
    setProp(map, "MicPositions", mics == 1 && rng.chance(0.5) ? juce::String(";") : micText);
    if (rng.chance(0.6))
        setProp(map, "CrossfadeGamma", style.num(rng.chance(0.8) ? 1.0 : roundTo(rng.uniform(0.5, 2.0), 2)));
    if (saveMode == 2 && rng.chance(0.3))
        setProp(map, "MonolithSplitAmount", style.integer(rng.range(1, 4)));
    if (saveMode == 1)
    {
        setProp(map, "RelativePath", style.integer(0));
        setProp(map, "FileName", "C:/Users/Player/Documents/SFZ/" + folder + "/" + articulation + ".sfz");
    }

    // The highest possible note is 55 + 48 = 103, so the key ranges worked out from it stay below
    // 127 even with the widest step.
    const int lowNote = rng.range(24, 55);
    const int highNote = lowNote + rng.range(12, 48);
    const int step = rng.range(1, 4);
    const int velLayers = rng.chance(0.4) ? 1 : rng.range(2, 5);
    const bool loops = rng.chance(0.5);
    const juce::String prefix = rng.chance(0.85)
                                    ? juce::String("{PROJECT_FOLDER}")
                                    : "{EXP::" + juce::String(rng.chance(0.5) ? "Strings Pack" : "Winds Pack") + "}";
    const juce::String ext = rng.chance(0.7) ? ".wav" : (rng.chance(0.5) ? ".aif" : ".flac");
    const double sr = rng.chance(0.7) ? 48000.0 : 44100.0;
    // Where the next sample starts in the joint file. Each sample moves it on by its own length:
    // lengths of 20000 and 30000 put the first three at 0, 20000 and 50000. It runs over all
    // notes, layers and groups without a restart.
    int64_t monolithOffset = 0;
    int index = 0;

    for (int root = lowNote; root <= highNote; root += step)
        for (int v = 0; v < velLayers; ++v)
            for (int rr = 1; rr <= rrGroups; ++rr)
            {
                juce::ValueTree s("sample");
                // Whole-number division splits 0 to 127 without gap or overlap for any number of
                // layers. With three layers the ranges are 0 to 41, 42 to 84 and 85 to 127: each
                // upper end is one below the next lower end, and the last is 128 - 1.
                const int loVel = v * 128 / velLayers;
                const int hiVel = (v + 1) * 128 / velLayers - 1;
                juce::String base = folder + "_" + articulation + "_" +
                                    (rng.chance(0.5) ? noteName(root) : juce::String(root)) + "_v" +
                                    juce::String(v + 1) + (rrGroups > 1 ? "_rr" + juce::String(rr) : "");
                // Builds a sample's path for one microphone or, with an empty name, for none. The
                // microphone appears both as a folder and at the end of the name:
                // "{PROJECT_FOLDER}violin/Close/violin_legato_C3_v1_Close.wav", against
                // "{PROJECT_FOLDER}violin/violin_legato_C3_v1.wav" without one. It refers to the
                // loop's variables, so it is for use within the pass only.
                auto fileRef = [&](const juce::String& mic) {
                    return prefix + folder + "/" + (mic.isEmpty() ? "" : mic + "/") + base +
                           (mic.isEmpty() ? "" : "_" + mic) + ext;
                };
                if (saveMode == 1)
                    setProp(s, "ID", style.integer(++index));
                // With one microphone the file name is a property of the sample. With several it
                // is left out here, and each one gets a "file" child at the end of the pass.
                if (mics == 1)
                    setProp(s, "FileName", fileRef({}));
                setProp(s, "Root", style.integer(root));
                // The lowest root reaches down to key 0, and a root whose range would pass
                // highNote reaches up to 127. With notes 40 to 53 and a step of 4 the roots 40,
                // 44, 48 and 52 cover 0 to 43, 44 to 47, 48 to 51 and 52 to 127.
                setProp(s, "LoKey", style.integer(root == lowNote ? 0 : root));
                setProp(s, "HiKey", style.integer(root + step - 1 > highNote ? 127 : root + step - 1));
                setProp(s, "LoVel", style.integer(loVel));
                setProp(s, "HiVel", style.integer(hiVel));
                setProp(s, "RRGroup", style.integer(rr));
                const int length = rng.range(20000, 900000);
                if (rng.chance(0.3))
                    setProp(s, "Volume", style.integer(rng.range(-6, 3)));
                if (rng.chance(0.2))
                    setProp(s, "Pan", style.integer(rng.range(-30, 30)));
                if (rng.chance(0.3))
                    setProp(s, "Pitch", style.integer(rng.range(-20, 20)));
                // At most 2000, while a length is at least 20000, so a sample starts well before
                // its end.
                const int start = rng.chance(0.5) ? 0 : rng.range(0, 2000);
                setProp(s, "SampleStart", style.integer(start));
                setProp(s, "SampleEnd", style.integer(length));
                if (rng.chance(0.4))
                    setProp(s, "SampleStartMod", style.integer(rng.chance(0.5) ? 0 : rng.range(100, 5000)));
                if (loops || rng.chance(0.2))
                {
                    // The loop starts in the second quarter of the sample, which leaves room for
                    // the range drawn below: even the shortest sample, 20000 long, starts its loop
                    // at 10000 at the latest, and 11000 is still within it. range must not be
                    // given a lower limit above the upper one, so a shorter minimum length needs a
                    // look at the 1000.
                    const int ls = rng.range(length / 4, length / 2);
                    setProp(s, "LoopEnabled", style.flag(true));
                    setProp(s, "LoopStart", style.integer(ls));
                    setProp(s, "LoopEnd", style.integer(rng.range(ls + 1000, length)));
                    setProp(s, "LoopXFade", style.integer(rng.range(0, 8000)));
                }
                else if (rng.chance(0.3))
                    setProp(s, "LoopEnabled", style.flag(false));
                if (rng.chance(0.2))
                    setProp(s, "ReleaseStart", style.integer(rng.range(0, length)));
                // Fades lie only between layers: the lowest layer has none at its lower side and
                // the highest none at its upper side, as there is nothing to blend with.
                if (velLayers > 1 && rng.chance(0.4))
                {
                    setProp(s, "LowerVelocityXFade", style.integer(v == 0 ? 0 : rng.range(0, 20)));
                    setProp(s, "UpperVelocityXFade", style.integer(v == velLayers - 1 ? 0 : rng.range(0, 20)));
                }
                if (rng.chance(0.15))
                    setProp(s, "SampleState", style.integer(0));
                if (rng.chance(0.4))
                {
                    setProp(s, "Normalized", style.flag(true));
                    setProp(s, "NormalizedPeak", style.num(roundTo(rng.uniform(1.0, 8.0), 6)));
                }
                if (rng.chance(0.1))
                    setProp(s, "NumQuarters", style.integer(rng.range(1, 16)));
                if (rng.chance(0.1))
                    setProp(s, "GainTable", envelopeTable(rng));
                if (rng.chance(0.05))
                    setProp(s, "PitchTable", envelopeTable(rng));
                if (rng.chance(0.05))
                    setProp(s, "LowPassTable", envelopeTable(rng));
                if (saveMode == 2)
                {
                    // Stored as 64-bit values in the typed style, the length below as well, so
                    // both have the same type in the binary form. The cast to juce::int64 names
                    // one of var's constructors; int64_t can be a different type of the same
                    // width, and the call would then be ambiguous.
                    setProp(s, "MonolithOffset",
                            style.asText ? juce::var(juce::String(monolithOffset))
                                         : juce::var((juce::int64)monolithOffset));
                    setProp(s, "MonolithLength",
                            style.asText ? juce::var(juce::String(length)) : juce::var((juce::int64)length));
                    setProp(s, "SampleRate", style.num(sr));
                    monolithOffset += length;
                }
                if (rng.chance(0.3))
                    setProp(s, "Duplicate", style.flag(false));
                if (mics > 1)
                    for (int m = 0; m < mics; ++m)
                    {
                        juce::ValueTree f("file");
                        setProp(f, "FileName", fileRef(micNames[m]));
                        s.appendChild(f, nullptr);
                    }
                map.appendChild(s, nullptr);
            }
    return map;
}

// ---------------------------------------------------------------------------------------------
// Scripts, networks and the external-files tree

struct ScriptWriter
{
    explicit ScriptWriter(Rng& r) : rng(r) {}

    // The caller's own generator and not a copy. The write functions draw from it through the
    // writer, so script and caller share one sequence. It must outlive the writer.
    Rng& rng;
    juce::String out;
    // The number of four-space levels before a line. An open without its close would shift the
    // rest of the script.
    int indent = 0;

    void line(const juce::String& s) { out << juce::String::repeatedString("    ", indent) << s << "\n"; }

    void blank() { out << "\n"; }

    void open(const juce::String& s)
    {
        line(s);
        line("{");
        ++indent;
    }

    // tail closes what the block is part of: ";" after an inline function, ");" where the function
    // is an argument of a call.
    void close(const juce::String& tail = {})
    {
        --indent;
        line("}" + tail);
    }
};

// Writes the declaration of one control and, in six of ten cases, a JSON block with its
// properties; half of the others get two set calls instead. The name serves both as the script
// variable and as the component's id, so the callbacks written afterwards can use it directly.
void writeComponent(ScriptWriter& w, const juce::String& name, const juce::String& kind)
{
    auto& rng = w.rng;
    const juce::String x(rng.range(0, 1200)), y(rng.range(0, 700));
    w.line("const var " + name + " = Content.add" + kind + "(\"" + name + "\", " + x + ", " + y + ");");
    if (rng.chance(0.6))
    {
        w.open("Content.setPropertiesFromJSON(\"" + name + "\",");
        --w.indent;
        w.out = w.out.trimEnd().dropLastCharacters(1) + "{\n";
        ++w.indent;
        juce::StringArray props;
        props.add("\"width\": " + juce::String(rng.range(16, 400)));
        props.add("\"height\": " + juce::String(rng.range(16, 200)));
        if (kind == "Knob")
        {
            props.add("\"filmstripImage\": \"{PROJECT_FOLDER}" + juce::String(rng.pick(wordPool)) + "_knob.png\"");
            props.add("\"numStrips\": " + juce::String(rng.chance(0.5) ? 128 : 64));
            props.add("\"min\": " + juce::String(rng.chance(0.7) ? 0 : -24));
            props.add("\"max\": " + juce::String(rng.chance(0.7) ? 1 : 24));
            props.add("\"defaultValue\": " + juce::String(roundTo(rng.uniform(), 2)));
            props.add("\"stepSize\": 0.01");
            if (rng.chance(0.5))
                props.add("\"middlePosition\": " + juce::String(roundTo(rng.uniform(0.1, 0.9), 2)));
            if (rng.chance(0.4))
                props.add("\"suffix\": \"" + juce::String(rng.chance(0.5) ? " dB" : " %") + "\"");
            props.add("\"mouseSensitivity\": " + juce::String(roundTo(rng.uniform(0.3, 1.0), 1)));
        }
        else if (kind == "Button")
        {
            props.add("\"filmstripImage\": \"{PROJECT_FOLDER}button_" + juce::String(rng.pick(wordPool)) + ".png\"");
            props.add("\"radioGroup\": " + juce::String(rng.chance(0.7) ? 0 : rng.range(1, 5)));
            props.add("\"isMomentary\": " + juce::String(rng.chance(0.3) ? "true" : "false"));
        }
        else if (kind == "Label")
        {
            props.add("\"text\": \"" + juce::String(rng.pick(presetNames)) + "\"");
            props.add("\"fontName\": \"" +
                      juce::String(rng.chance(0.5) ? "QO Serif" : (rng.chance(0.5) ? "QO Caps" : "QO Serif Bold")) +
                      "\"");
            props.add("\"fontSize\": " + juce::String(rng.range(10, 28)));
            props.add("\"alignment\": \"" + juce::String(rng.chance(0.5) ? "centred" : "left") + "\"");
            props.add("\"editable\": false");
        }
        else if (kind == "Panel")
        {
            props.add("\"bgColour\": " + colourText(rng));
            props.add("\"itemColour\": " + colourText(rng));
            props.add("\"allowCallbacks\": \"" + juce::String(rng.chance(0.5) ? "Clicks Only" : "All Callbacks") +
                      "\"");
            props.add("\"borderSize\": 0");
        }
        else if (kind == "ComboBox")
        {
            juce::String items;
            // The doubled backslash puts a backslash and an n into the script, so the list stays
            // on one line of the script's source: "Violin\nViola\n" and so on.
            for (int i = 0; i < 19; ++i)
                items << (i ? "\\n" : "") << instruments[i];
            props.add("\"items\": \"" + items + "\"");
        }
        props.add("\"saveInPreset\": " + juce::String(rng.chance(0.6) ? "true" : "false"));
        if (rng.chance(0.5))
            props.add("\"parentComponent\": \"" + componentName(rng, "ScriptPanel") + "\"");
        if (rng.chance(0.3))
            props.add("\"tooltip\": \"" + juce::String(rng.pick(bowControls)) + "\"");
        // The properties are gathered first, as only then is it known which is the last: it must
        // go without a comma.
        for (int i = 0; i < props.size(); ++i)
            w.line(props[i] + (i + 1 < props.size() ? "," : ""));
        w.close(");");
    }
    else if (rng.chance(0.5))
    {
        w.line(name + ".set(\"text\", \"" + juce::String(rng.pick(bowControls)) + "\");");
        w.line(name + ".set(\"saveInPreset\", true);");
    }
}

// Writes a function for the control's changes and the line that registers it. The function must
// come first, because the registration names it: for "knbBwAttack" that is "onknbBwAttackControl".
void writeControlCallback(ScriptWriter& w, const juce::String& name)
{
    auto& rng = w.rng;
    const juce::String fn = "on" + name + "Control";
    w.open("inline function " + fn + "(component, value)");
    const int index = rng.range(0, 27);
    const juce::String param = engineParameters[index];
    // Seven equally likely bodies; number 4 has no case of its own and takes the default. Several
    // of them send the same packed number in different spellings, so the dictionary meets the
    // common ways of writing it.
    switch (rng.range(0, 6))
    {
    case 0:
        w.line("Engine_.setAttribute(0, Parameters.pack(Parameters." + param.toUpperCase() + ", value));");
        break;
    case 1:
        w.line("local index = Parameters.indexOf(\"" + param + "\");");
        w.line("Parameters.set(index, value);");
        w.line("Engine_.setAttribute(0, index * 16384 + Parameters.toRaw(index, value));");
        break;
    case 5:
        w.line("local raw = Math.round(Math.range((value - " + juce::String(rng.chance(0.5) ? 0 : -24) +
               ") / component.get(\"max\"), 0.0, 1.0) * 16383.0);");
        w.line("Engine_.setAttribute(Engine_.Data, " + juce::String(index) + " * 16384 + raw);");
        break;
    case 6:
        w.line("values[\"" + param + "\"] = value;");
        // Here the row's part is already multiplied out: for "bw_attack", row 3, the script reads
        // 49152 + parseInt(value), where the bodies above write 3 * 16384 or call a helper.
        w.line("Engine_.setAttribute(0, " + juce::String(index * 16384) + " + parseInt(value));");
        w.line("UserPresetHandler_.updateSaveInPresetComponents(values);");
        break;
    case 2:
        w.line("Display.setValue(" + juce::String(rng.range(0, 13)) + ", value);");
        w.line("lbl" + name + ".set(\"text\", Engine.doubleToString(value * 100.0, 1) + \" %\");");
        break;
    case 3:
        w.open("if (value)");
        w.line("pnl" + name + ".showControl(true);");
        w.line("pnl" + name + ".repaint();");
        w.close();
        w.open("else");
        w.line("pnl" + name + ".showControl(false);");
        w.close();
        break;
    default:
        // Row 27 is "vn_inst", the last of engineParameters. The 1 is taken off because combo box
        // values start at 1 and the rows of instruments at 0.
        w.line("Engine_.setAttribute(0, 27 * 16384 + (value - 1));");
        w.line("Console.print(\"Loading \" + instrumentNames[value - 1]);");
        break;
    }
    w.close(";");
    w.blank();
    w.line(name + ".setControlCallback(" + fn + ");");
    w.blank();
}

// Only the background line is always written; the text, frame, value bar and image each have a
// chance of their own. The samples so share their lines but not their order of neighbours. The
// final ");" ends the function and the call it is passed to.
void writePaintRoutine(ScriptWriter& w, const juce::String& name)
{
    auto& rng = w.rng;
    w.open(name + ".setPaintRoutine(function(g)");
    w.line("g.fillAll(this.get(\"bgColour\"));");
    if (rng.chance(0.6))
    {
        w.line("g.setColour(Colours.withAlpha(Colours.white, " + juce::String(roundTo(rng.uniform(), 1)) + "));");
        w.line("g.setFont(\"" + juce::String(rng.chance(0.5) ? "QO Serif" : "QO Caps") + "\", " +
               juce::String(rng.range(10, 24)) + ".0);");
        w.line("g.drawAlignedText(this.get(\"text\"), [0, 0, this.getWidth(), this.getHeight()], \"centred\");");
    }
    if (rng.chance(0.5))
    {
        w.line("var a = this.getLocalBounds(" + juce::String(rng.range(0, 8)) + ");");
        w.line("g.setColour(this.get(\"itemColour\"));");
        w.line("g.drawRoundedRectangle(a, " + juce::String(rng.range(0, 8)) + ".0, 1.0);");
    }
    if (rng.chance(0.4))
    {
        w.line("var v = this.data.value;");
        w.line("g.fillRect([2, this.getHeight() * (1.0 - v), this.getWidth() - 4, this.getHeight() * v]);");
    }
    if (rng.chance(0.3))
        w.line("g.drawImage(\"{PROJECT_FOLDER}" + juce::String(rng.pick(wordPool)) +
               ".png\", [0, 0, this.getWidth(), this.getHeight()], 0, 0);");
    w.close(");");
    w.blank();
}

void writeTimer(ScriptWriter& w, const juce::String& name)
{
    auto& rng = w.rng;
    w.open(name + ".setTimerCallback(function()");
    w.line("var values = DisplayPack.getAllValues();");
    if (rng.chance(0.5))
    {
        w.open("for (i = 0; i < " + juce::String(rng.chance(0.5) ? 14 : rng.range(2, 14)) + "; i++)");
        w.line("displays[i].setValue(values[i]);");
        w.close();
    }
    else
        for (int i = 0, n = rng.range(2, 6); i < n; ++i)
        {
            // One draw gives both the name and the index, so a line such as "Display.bank =
            // values[6];" agrees with displayNames.
            const int slot = rng.range(0, 13);
            w.line("Display." + juce::String(displayNames[slot]) + " = values[" + juce::String(slot) + "];");
        }
    if (rng.chance(0.5))
    {
        // Slot 6 is "bank" in displayNames; its value picks one of the four texts in the line
        // below.
        w.line("local bankState = values[6];");
        w.line("lblStatus.set(\"text\", [\"NOT FOUND\", \"LOADING\", \"READY\", \"ERROR\"][bankState]);");
    }
    w.line("this.repaint();");
    w.close(");");
    w.blank();
    w.line(name + ".startTimer(" + juce::String(rng.chance(0.5) ? 30 : rng.range(15, 200)) + ");");
    w.blank();
}

// Nearly all of this is fixed text; just two numbers vary, and the menu part is there in half the
// cases. Long passages that recur word for word are what a dictionary saves most on.
void writeLookAndFeel(ScriptWriter& w)
{
    auto& rng = w.rng;
    w.line("const var laf = Engine.createGlobalScriptLookAndFeel();");
    w.blank();
    w.open("laf.registerFunction(\"drawRotarySlider\", function(g, obj)");
    w.line("var a = obj.area;");
    w.line("var start = 2.5;");
    // Turns a normalised value into an angle around zero: with a start of 2.5, value 0 gives -2.5,
    // value 0.5 gives 0 and value 1 gives 2.5.
    w.line("var end = start * 2 * obj.valueNormalized - start;");
    w.line("g.setColour(obj.bgColour);");
    w.line("g.fillEllipse(a);");
    w.line("g.setColour(obj.itemColour1);");
    w.line("g.drawEllipse([a[0] + 2, a[1] + 2, a[2] - 4, a[3] - 4], " +
           juce::String(roundTo(rng.uniform(1.0, 3.0), 1)) + ");");
    w.line("g.rotate(end, [a[2] / 2, a[3] / 2]);");
    w.line("g.fillRoundedRectangle([a[2] / 2 - 1.5, 4, 3, a[3] / 4], 1.0);");
    w.close(");");
    w.blank();
    w.open("laf.registerFunction(\"drawToggleButton\", function(g, obj)");
    w.line("g.setColour(obj.value ? obj.itemColour1 : obj.bgColour);");
    w.line("g.fillRoundedRectangle(obj.area, " + juce::String(rng.range(2, 6)) + ");");
    w.line("g.setFont(\"QO Caps\", 13.0);");
    w.line("g.setColour(obj.textColour);");
    w.line("g.drawAlignedText(obj.text, obj.area, \"centred\");");
    w.close(");");
    w.blank();
    if (rng.chance(0.5))
    {
        w.open("laf.registerFunction(\"drawPopupMenuItem\", function(g, obj)");
        w.line("g.setColour(obj.isHighlighted ? 0x22FFFFFF : 0x00000000);");
        w.line("g.fillRect(obj.area);");
        w.line("g.setColour(Colours.white);");
        w.line("g.setFont(\"QO Serif\", 14.0);");
        w.line(
            "g.drawAlignedText(obj.text, [obj.area[0] + 10, obj.area[1], obj.area[2] - 20, obj.area[3]], \"left\");");
        w.close(");");
        w.blank();
    }
}

// Writes a whole script. The main one sets up the window, includes, engine and fonts, and ends
// with the MIDI callbacks; any other is a part file and lies in a namespace in seven of ten cases.
// Between these both have the same optional sections and a number of controls with their
// callbacks.
juce::String interfaceScript(Rng& rng, bool main)
{
    ScriptWriter w(rng);
    if (main)
    {
        w.line("Content.makeFrontInterface(1280, 760);");
        w.blank();
        static const char* const includes[] = {"LookAndFeel.js", "Parameters.js", "Display.js", "ModelBank.js",
                                               "Presets.js",     "Header.js",     "Bow.js",     "Violin.js"};
        // Takes a run of neighbouring names from a random start and wraps at the end. As at most
        // six of the eight are taken, no file is included twice.
        for (int i = 0, first = rng.range(0, 7), n = rng.range(2, 6); i < n; ++i)
            w.line("include(\"" + juce::String(productFolder) + "/" + includes[(first + i) % 8] + "\");");
        w.blank();
        w.line("const var Engine_ = Synth.getEffect(\"QO Engine\");");
        w.line("const var DisplayPack = Engine_.getSliderPack(0);");
        w.line("const var UserPresetHandler_ = Engine.createUserPresetHandler();");
        w.line("const var Interface = Synth.getMidiProcessor(\"Interface\");");
        w.blank();
        w.line("Engine.loadFontAs(\"{PROJECT_FOLDER}fonts/QOSerif-Regular.ttf\", \"QO Serif\");");
        w.line("Engine.loadFontAs(\"{PROJECT_FOLDER}fonts/QOSerif-Bold.ttf\", \"QO Serif Bold\");");
        w.line("Engine.loadFontAs(\"{PROJECT_FOLDER}fonts/QOCaps.ttf\", \"QO Caps\");");
        w.line("Engine.setGlobalFont(\"QO Serif\");");
        w.blank();
    }
    const bool ns = !main && rng.chance(0.7);
    // The word is drawn whether or not a namespace is written, so both cases use the same number
    // of draws here.
    juce::String nsName = camelName(rng, 1);
    nsName = nsName.substring(0, 1).toUpperCase() + nsName.substring(1);
    if (ns)
        w.open("namespace " + nsName);
    if (rng.chance(0.5))
    {
        juce::String list;
        for (int i = 0; i < 19; ++i)
            list << (i ? ", " : "") << "\"" << instruments[i] << "\"";
        w.line("const var instrumentNames = [" + list + "];");
        w.blank();
    }
    if (rng.chance(0.4))
    {
        w.line("const var displays = [];");
        w.blank();
        w.open("for (i = 0; i < 14; i++)");
        w.line("displays.push(Content.getComponent(\"Display\" + (i + 1)));");
        w.close();
        w.blank();
    }
    if (rng.chance(0.3))
        writeLookAndFeel(w);
    for (int i = 0, n = rng.range(2, main ? 12 : 8); i < n; ++i)
    {
        // "Knob" stands three times, so knobs are three in seven of the controls.
        static const char* const kinds[] = {"Knob", "Knob", "Knob", "Button", "Label", "Panel", "ComboBox"};
        const juce::String kind = rng.pick(kinds);
        // The script calls a slider "Knob" while its type is "ScriptSlider"; the other kinds only
        // need "Script" in front. componentName needs the type, writeComponent the kind.
        const juce::String type = kind == "Knob" ? juce::String("ScriptSlider") : "Script" + kind;
        const juce::String name = componentName(rng, type);
        writeComponent(w, name, kind);
        w.blank();
        if (kind == "Knob" || kind == "Button" || kind == "ComboBox")
        {
            if (rng.chance(0.7))
                writeControlCallback(w, name);
        }
        else if (kind == "Panel")
        {
            if (rng.chance(0.7))
                writePaintRoutine(w, name);
            if (rng.chance(0.3))
                writeTimer(w, name);
            if (rng.chance(0.3))
            {
                w.open(name + ".setMouseCallback(function(event)");
                // Two blocks are open from here: the first close below ends the if, the second
                // ends the function together with the call.
                w.open("if (event.clicked)");
                w.line("this.setValue(1 - this.getValue());");
                w.line("this.changed();");
                w.close();
                w.close(");");
                w.blank();
            }
        }
    }
    if (rng.chance(0.5))
    {
        // Puts packedValue's formula into the script: index 2 with value 1.0 gives 2 * 16384 +
        // 16383 = 49151. Clipping the value to 0 to 1 keeps it from spilling into the next index.
        w.open("inline function pack(index, value)");
        w.line("local v = Math.round(Math.range(value, 0.0, 1.0) * 16383.0);");
        w.line("return index * 16384 + v;");
        w.close(";");
        w.blank();
    }
    if (rng.chance(0.4))
    {
        w.line("reg state = 0;");
        w.line("reg lastValue = -1;");
        w.blank();
        w.open("inline function updateState(newState)");
        w.open("switch (newState)");
        w.line("case 0: lblStatus.set(\"text\", \"No model bank found\"); break;");
        w.line("case 1: lblStatus.set(\"text\", \"Loading...\"); break;");
        w.line("case 2: lblStatus.set(\"text\", \"Ready\"); break;");
        w.line("default: lblStatus.set(\"text\", \"Error\");");
        w.close();
        w.line("state = newState;");
        w.close(";");
        w.blank();
    }
    if (ns)
        w.close();
    if (main)
    {
        // All five callbacks are written, most of them empty. The blank before the later ones
        // repeats the spacing of the fixed texts in storedScript and shortScript, so the same
        // bytes recur in both kinds of sample.
        w.open("function onNoteOn()");
        if (rng.chance(0.5))
            w.line("Message.ignoreEvent(" + juce::String(rng.chance(0.5) ? "false" : "true") + ");");
        w.close();
        w.open(" function onNoteOff()");
        w.close();
        w.open(" function onController()");
        if (rng.chance(0.5))
            w.line(
                "if (Message.getControllerNumber() == 1) Expression.setValue(Message.getControllerValue() / 127.0);");
        w.close();
        w.open(" function onTimer()");
        w.close();
        w.open(" function onControl(number, value)");
        w.close();
        w.blank();
    }
    return w.out;
}

// Half the time an include line with five empty callbacks, otherwise a full script. Of the names
// passed in, only "Interface.js" leads to the main form with window and callbacks.
juce::String shortScript(Rng& rng, const juce::String& includeName)
{
    if (rng.chance(0.5))
        return "include(\"" + juce::String(productFolder) + "/" + includeName +
               "\");\nfunction onNoteOn()\n{\n\t\n}\n "
               "function onNoteOff()\n{\n\t\n}\n function onController()\n{\n\t\n}\n function onTimer()\n{\n\t\n}\n "
               "function onControl(number, value)\n{\n\t\n}\n";
    return interfaceScript(rng, includeName == "Interface.js");
}

// A node's factory path and the parameters it has. The part after the dot is the stem of node ids:
// "filters.svf" gives "svf2".
struct NodeKind
{
    const char* path;
    std::vector<const char*> parameters;
};

const std::vector<NodeKind>& nodeKinds()
{
    static const std::vector<NodeKind> kinds = {
        {"core.gain", {"Gain", "Smoothing", "ResetValue"}},
        {"core.oscillator", {"Mode", "Frequency", "FreqRatio", "Gate", "Phase", "Gain"}},
        {"core.smoother", {"DefaultValue", "SmoothingTime"}},
        {"core.peak", {}},
        {"core.ramp", {"PeriodTime", "LoopStart", "Gate"}},
        {"filters.svf", {"Frequency", "Q", "Gain", "Smoothing", "Mode", "Enabled"}},
        {"filters.one_pole", {"Frequency", "Q", "Gain", "Smoothing", "Mode", "Enabled"}},
        {"filters.biquad", {"Frequency", "Q", "Gain", "Smoothing", "Mode", "Enabled"}},
        {"math.mul", {"Value"}},
        {"math.add", {"Value"}},
        {"math.tanh", {"Value"}},
        {"math.clear", {"Value"}},
        {"control.pma", {"Value", "Multiply", "Add"}},
        {"control.xfader", {"Value"}},
        {"control.cable_table", {"Value"}},
        {"envelope.ahdsr",
         {"Attack", "AttackLevel", "Hold", "Decay", "Sustain", "Release", "AttackCurve", "Retrigger", "Gate"}},
        {"fx.reverb", {"Damping", "Width", "Size"}},
        {"fx.sampleandhold", {"Counter"}},
        {"fx.haas", {"Position"}},
        {"jdsp.jdelay", {"Limit", "DelayTime"}},
        {"routing.send", {}},
        {"routing.receive", {"Feedback"}},
        {"project.quarn_orvel", {"Packed"}},
    };
    return kinds;
}

// Points a connection at a parameter of some node, named as node ids are.
void setConnectionTarget(Rng& rng, juce::ValueTree& c, bool bypass)
{
    // Draws again until a kind with parameters turns up. "core.peak" and "routing.send" have none,
    // and taking a remainder by their count of 0 would be an error further down. The loop ends
    // only as long as the table has a kind with parameters.
    const NodeKind* kind = nullptr;
    while (kind == nullptr || kind->parameters.empty())
        kind = &nodeKinds()[rng.next() % nodeKinds().size()];
    const juce::String path(kind->path);
    // Built as nodeTree builds its ids, a stem and a number from 0 to 3, so it looks like a node
    // of the network. Nothing checks that such a node is there.
    setProp(c, "NodeId", path.fromFirstOccurrenceOf(".", false, false) + juce::String(rng.range(0, 3)));
    setProp(c, "ParameterId",
            bypass ? juce::String("Bypassed") : juce::String(kind->parameters[rng.next() % kind->parameters.size()]));
}

// One parameter with its range, value and, on containers only, its connections to other nodes.
juce::ValueTree parameterTree(Rng& rng, const juce::String& id, bool container)
{
    juce::ValueTree p("Parameter");
    setProp(p, "ID", id);
    // Either 1 or a whole number up to 20000. The lower limit is 0 or the same number negated, and
    // the value is drawn from 0 to the upper limit, so it lies within the range in both cases.
    const double maxValue = rng.chance(0.6) ? 1.0 : roundTo(rng.uniform(1.0, 20000.0), 0);
    setProp(p, "MinValue", rng.chance(0.8) ? 0.0 : -maxValue);
    setProp(p, "MaxValue", maxValue);
    setProp(p, "StepSize", rng.chance(0.5) ? 0.0 : (rng.chance(0.5) ? 1.0 : 0.01));
    setProp(p, "SkewFactor", rng.chance(0.7) ? 1.0 : roundTo(rng.uniform(0.1, 1.0), 6));
    setProp(p, "Value", roundTo(rng.uniform(0.0, maxValue), 3));
    if (rng.chance(0.3))
        setProp(p, "Automated", true);
    if (container && rng.chance(0.7))
    {
        juce::ValueTree cons("Connections");
        for (int i = 0, n = rng.range(1, 3); i < n; ++i)
        {
            juce::ValueTree c("Connection");
            setConnectionTarget(rng, c, rng.chance(0.1));
            cons.appendChild(c, nullptr);
        }
        p.appendChild(cons, nullptr);
    }
    return p;
}

// Builds a node and, for a container, the nodes inside it. The kind is read off the path:
// "container." at the start means parameters with free names and inner nodes, any other path means
// the fixed parameters of its entry in nodeKinds.
juce::ValueTree nodeTree(Rng& rng, const juce::String& id, const juce::String& path, int depth)
{
    juce::ValueTree n("Node");
    setProp(n, "ID", id);
    setProp(n, "FactoryPath", path);
    setProp(n, "Bypassed", rng.chance(0.05));
    setProp(n, "Name", id);
    setProp(n, "NodeColour", rng.chance(0.7) ? 0 : (int)(rng.next() | 0xFF000000u));
    setProp(n, "Comment",
            rng.chance(0.9)
                ? juce::String()
                : "Keep this " + juce::String(rng.pick(wordPool)) + " stage before the " + rng.pick(wordPool));
    if (rng.chance(0.1))
        setProp(n, "Folded", true);
    const bool container = path.startsWith("container.");
    juce::ValueTree props("Properties");
    if (container && rng.chance(0.3))
    {
        juce::ValueTree pr("Property");
        setProp(pr, "ID", "IsVertical");
        setProp(pr, "Value", rng.chance(0.5));
        props.appendChild(pr, nullptr);
    }
    if (path == "core.oscillator" || path.startsWith("filters."))
    {
        juce::ValueTree pr("Property");
        setProp(pr, "ID", "UseRingBuffer");
        setProp(pr, "Value", false);
        props.appendChild(pr, nullptr);
    }
    n.appendChild(props, nullptr);
    juce::ValueTree params("Parameters");
    if (container)
    {
        for (int i = 0, np = rng.range(0, 4); i < np; ++i)
            params.appendChild(parameterTree(rng, rng.pick(bowControls), true), nullptr);
    }
    else
    {
        // Looks the path up again, since only the path is passed in. A path that is not in the
        // table would give a node without parameters.
        for (const auto& k : nodeKinds())
            if (path == k.path)
                for (auto* p : k.parameters)
                    params.appendChild(parameterTree(rng, p, false), nullptr);
    }
    n.appendChild(params, nullptr);
    if (container)
    {
        juce::ValueTree nodes("Nodes");
        for (int i = 0, nn = rng.range(1, depth == 0 ? 6 : 3); i < nn; ++i)
        {
            // The depth test ends the recursion. The root is depth 0, so the deepest container is
            // at depth 3 and the nodes in it, at depth 4, are plain ones.
            if (depth < 3 && rng.chance(0.25))
            {
                static const char* const containers[] = {
                    "container.chain",        "container.split",       "container.multi",      "container.modchain",
                    "container.frame2_block", "container.fix32_block", "container.soft_bypass"};
                const juce::String cp = rng.pick(containers);
                nodes.appendChild(
                    nodeTree(rng, cp.fromFirstOccurrenceOf(".", false, false) + juce::String(i), cp, depth + 1),
                    nullptr);
            }
            else
            {
                const auto& kind = nodeKinds()[rng.next() % nodeKinds().size()];
                const juce::String kp(kind.path);
                // Numbers 0 to 3 are drawn freely, so two nodes of one kind in the same container
                // can share an id. Inner containers take their position instead.
                nodes.appendChild(nodeTree(rng,
                                           kp.fromFirstOccurrenceOf(".", false, false) + juce::String(rng.range(0, 3)),
                                           kp, depth + 1),
                                  nullptr);
            }
        }
        n.appendChild(nodes, nullptr);
    }
    // These three kinds send a signal to a parameter elsewhere, so they also list where it goes.
    // The target is never a bypass switch here, as it can be for a container's parameter.
    if (path == "core.peak" || path == "control.pma" || path == "core.smoother")
    {
        juce::ValueTree mt("ModulationTargets");
        juce::ValueTree c("Connection");
        setConnectionTarget(rng, c, false);
        mt.appendChild(c, nullptr);
        n.appendChild(mt, nullptr);
    }
    return n;
}

// The network and its root node have the same id. Four in ten use the product's network name, the
// one engineEffect stores.
juce::ValueTree networkTree(Rng& rng)
{
    const juce::String id = rng.chance(0.4) ? juce::String("quarn_orvel") : camelName(rng, 2).toLowerCase();
    juce::ValueTree net("Network");
    setProp(net, "ID", id);
    setProp(net, "AllowCompilation", rng.chance(0.6));
    setProp(net, "AllowPolyphonic", rng.chance(0.2));
    setProp(net, "CompileChannelAmount", 2);
    setProp(net, "HasTail", rng.chance(0.8));
    setProp(net, "SuspendOnSilence", rng.chance(0.3));
    setProp(net, "Version", rng.chance(0.7) ? "0.0.0" : "1.0.0");
    net.appendChild(nodeTree(rng, id, "container.chain", 0), nullptr);
    return net;
}

juce::ValueTree fontTree(Rng& rng, const juce::String& file, const juce::String& alias)
{
    // A TrueType header and table directory; glyph data would only add noise to the corpus.
    juce::MemoryOutputStream data;
    data.writeIntBigEndian(0x00010000);
    static const char* const tags[] = {"GDEF", "GPOS", "GSUB", "OS/2", "cmap", "cvt ", "fpgm", "gasp", "glyf",
                                       "head", "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"};
    // The table count and three numbers worked out from it: 16 is the largest power of two not
    // above 17, so they are 16 * 16 = 256, the exponent 4, and 17 * 16 - 256 = 16. They and the 17
    // below go with the length of the tag list and must change together.
    data.writeShortBigEndian(17);
    data.writeShortBigEndian(256);
    data.writeShortBigEndian(4);
    data.writeShortBigEndian(16);
    // Where the first table would begin: 12 bytes of header and 16 for each of the 17 entries, 284
    // in all.
    uint32_t offset = 12 + 16 * 17;
    for (auto* t : tags)
    {
        data.write(t, 4);
        // A random number stands in the place of the table's checksum; nothing here could be
        // summed, as the tables are not written.
        data.writeIntBigEndian((int)(rng.next() & 0xFFFFFFFF));
        data.writeIntBigEndian((int)offset);
        const uint32_t len = (uint32_t)rng.range(32, 40000);
        data.writeIntBigEndian((int)len);
        // Tables start on multiples of four, so a length of 33 moves the offset on by 36. The
        // entry itself keeps the length without the padding.
        offset += (len + 3) & ~3u;
    }
    const juce::String copyright = "Copyright (c) Quarn Weald. " + alias + " Regular Version 1.002";
    data.write(copyright.toRawUTF8(), copyright.getNumBytesAsUTF8());
    juce::ValueTree f("Font");
    setProp(f, "Name", "{PROJECT_FOLDER}" + file);
    setProp(f, "Data", juce::var(data.getMemoryBlock()));
    // The size the font would have with its tables, not the size of the short block in "Data".
    setProp(f, "Size", (int)offset);
    if (alias.isNotEmpty())
        setProp(f, "FontId", alias);
    return f;
}

juce::ValueTree scriptEntry(Rng& rng, const juce::String& file, bool main)
{
    juce::ValueTree s("Script");
    setProp(s, "FileName", juce::String(productFolder) + "/" + file);
    setProp(s, "Content", interfaceScript(rng, main));
    return s;
}

juce::ValueTree externalFiles(Rng& rng)
{
    // The six children are appended in a fixed order and are there even when empty, so their names
    // recur in the same sequence in each of these samples. Only what they hold is left to chance.
    juce::ValueTree ef("ExternalFiles");
    juce::ValueTree scripts("ExternalScripts");
    static const char* const files[] = {"LookAndFeel.js", "Parameters.js", "Display.js", "ModelBank.js", "Presets.js",
                                        "Header.js",      "Bow.js",        "Violin.js",  "Room.js",      "Tone.js"};
    if (rng.chance(0.7))
    {
        juce::ValueTree main("Script");
        setProp(main, "FileName", "QuarnOrvel.js");
        setProp(main, "Content", interfaceScript(rng, true));
        scripts.appendChild(main, nullptr);
    }
    // The added 0 to 4 mixes the order of the files; the same file can come up twice, with another
    // text each time.
    for (int i = 0, n = rng.range(1, 6); i < n; ++i)
        scripts.appendChild(scriptEntry(rng, files[(i + rng.range(0, 4)) % 10], false), nullptr);
    ef.appendChild(scripts, nullptr);
    juce::ValueTree fonts("CustomFonts");
    if (rng.chance(0.7))
    {
        fonts.appendChild(fontTree(rng, "fonts/QOSerif-Regular.ttf", "QO Serif"), nullptr);
        if (rng.chance(0.7))
            fonts.appendChild(fontTree(rng, "fonts/QOSerif-Bold.ttf", "QO Serif Bold"), nullptr);
        if (rng.chance(0.7))
            fonts.appendChild(fontTree(rng, "fonts/QOCaps.ttf", "QO Caps"), nullptr);
    }
    ef.appendChild(fonts, nullptr);
    ef.appendChild(juce::ValueTree("MarkdownDocs"), nullptr);
    juce::ValueTree networks("Networks");
    // Half of the samples have no network, the others one or two.
    for (int i = 0, n = rng.chance(0.5) ? 0 : rng.range(1, 2); i < n; ++i)
        networks.appendChild(networkTree(rng), nullptr);
    ef.appendChild(networks, nullptr);
    ef.appendChild(juce::ValueTree("WebViewResources"), nullptr);
    juce::ValueTree def("DefaultPreset");
    if (rng.chance(0.5))
        def.appendChild(userPreset(rng, ValueStyle{true}), nullptr);
    ef.appendChild(def, nullptr);
    return ef;
}

// ---------------------------------------------------------------------------------------------
// Corpora

Corpus makeModuleCorpus(uint64_t seed, int count)
{
    // Each corpus starts a generator of its own from the seed it is given. It therefore does not
    // matter in which order the corpora are made, and a change in one generator leaves the corpora
    // that do not use it as they were.
    Rng rng(seed);
    Corpus c;
    for (int i = 0; i < count; ++i)
    {
        if (rng.chance(0.8))
            c.addTree(moduleTree(rng));
        else
        {
            // A single module state, as expansions and module state files store them.
            auto t = rng.chance(0.5) ? effect(rng, 1) : soundGenerator(rng, 1, false);
            if (rng.chance(0.5))
                t.setProperty("BuildVersion", 650, nullptr);
            c.addTree(t);
        }
    }
    return c;
}

Corpus makeSampleMapCorpus(uint64_t seed, int count)
{
    Rng rng(seed);
    Corpus c;
    for (int i = 0; i < count; ++i)
        c.addTree(sampleMap(rng));
    return c;
}

Corpus makeUserPresetCorpus(uint64_t seed, int count)
{
    Rng rng(seed);
    Corpus c;
    for (int i = 0; i < count; ++i)
    {
        // Three in ten samples are whole preset folders, always in text style; the others are
        // single presets, a fifth of them with typed values.
        if (rng.chance(0.3))
            c.addTree(userPresetList(rng));
        else
            c.addTree(userPreset(rng, ValueStyle{rng.chance(0.8)}));
    }
    return c;
}

Corpus makeScriptCorpus(uint64_t seed, int count)
{
    Rng rng(seed);
    Corpus c;
    for (int i = 0; i < count; ++i)
    {
        // Ten equal parts: 0 to 2 are trees of external files, 3 and 4 single script nodes, 5 and
        // 6 networks, 7 to 9 plain script texts.
        const int kind = rng.range(0, 9);
        if (kind < 3)
            c.addTree(externalFiles(rng));
        else if (kind < 5)
            c.addTree(scriptEntry(rng, "Interface.js", rng.chance(0.5)));
        else if (kind < 7)
            c.addTree(networkTree(rng));
        else
            c.addText(interfaceScript(rng, rng.chance(0.4)));
    }
    return c;
}

// ---------------------------------------------------------------------------------------------
// Training

struct DictionaryJob
{
    // Takes what describes a job; the fields after the seed stay at their defaults until train
    // fills them. The constructor is what lets makeJobs build the jobs in place with emplace_back.
    DictionaryJob(const char* name, unsigned id, size_t cap, std::function<Corpus(uint64_t, int)> maker, int count,
                  uint64_t s)
        : fileName(name), dictId(id), capacity(cap), makeCorpus(std::move(maker)), samples(count), seed(s)
    {
    }

    const char* fileName;
    // Written into the dictionary by the trainer, then read back and compared in main.
    unsigned dictId;
    // The most bytes the dictionary may take. The result can be smaller.
    size_t capacity;
    std::function<Corpus(uint64_t, int)> makeCorpus;
    int samples;
    uint64_t seed;

    // After train either this holds the finished dictionary and error is empty, or error says why
    // not and this is empty.
    juce::MemoryBlock result;
    juce::String error;
    size_t corpusBytes = 0;
    // The segment size the trainer settled on, kept for the report only.
    unsigned k = 0;
};

// Makes the job's samples, has zstd search for the best dictionary and leaves it, or the error, in
// the job. Nothing is printed or written here; main does both once all jobs are through.
void train(DictionaryJob& job)
{
    auto corpus = job.makeCorpus(job.seed, job.samples);
    job.corpusBytes = corpus.data.getSize();

    // The braces set all fields to zero, which the library reads as "choose for me". k stays at
    // zero so that several values are tried; d is given, so the search does not vary it as well.
    ZDICT_cover_params_t params{};
    params.d = 8;
    // A small number of steps tries few values of k and keeps the training short.
    params.steps = 4;
    params.nbThreads = 1; // a single thread keeps the order of the k search, and so the result, fixed
    params.zParams.compressionLevel = 6;
    params.zParams.dictID = job.dictId;
    params.zParams.notificationLevel = 0;

    // The trainer writes straight into this block, so it must have its full capacity before the
    // call.
    job.result.setSize(job.capacity, true);
    const size_t size =
        ZDICT_optimizeTrainFromBuffer_cover(job.result.getData(), job.capacity, corpus.data.getData(),
                                            corpus.sizes.data(), (unsigned)corpus.sizes.size(), &params);
    // On failure the returned number is an error code and not a length, so it has to be tested
    // before it is used as a size below.
    if (ZDICT_isError(size))
    {
        job.error = ZDICT_getErrorName(size);
        job.result.reset();
        return;
    }
    // Cuts the block down to what the trainer filled; otherwise the file would end in leftover
    // bytes up to the capacity.
    job.result.setSize(size);
    // On success the trainer writes the k it chose back into params, which is why it gets a
    // pointer to them.
    job.k = params.k;
}

// The four jobs with their fixed ids, size limits, sample counts and seeds. Data compressed with a
// dictionary can be unpacked only with the very same bytes, and the id does not show that they
// have changed. A change to a seed, a count, the trainer's settings or a generator used by a job
// yields a new dictionary under the old id, so treat it as a change of format.
std::vector<DictionaryJob> makeJobs()
{
    std::vector<DictionaryJob> jobs;
    jobs.emplace_back("SampleMap.zdict", 0x2B5E0001u, 112642, makeSampleMapCorpus, 300, 0x51A3E0001ull);
    jobs.emplace_back("Javascript.zdict", 0x2B5E0002u, 70059, makeScriptCorpus, 500, 0x51A3E0002ull);
    jobs.emplace_back("Preset.zdict", 0x2B5E0003u, 14225, makeModuleCorpus, 300, 0x51A3E0003ull);
    jobs.emplace_back("UserPreset.zdict", 0x2B5E0004u, 112642, makeUserPresetCorpus, 500, 0x51A3E0004ull);
    return jobs;
}

// Compresses one sample at level 19 and returns only its size; a null dict means without a
// dictionary. Both ways use the same level, so a difference in size is due to the dictionary
// alone.
size_t compressedSize(ZSTD_CCtx* cctx, const void* src, size_t size, const juce::MemoryBlock* dict)
{
    // compressBound gives the largest size the result can have, so a sample that cannot be packed
    // still fits.
    std::vector<char> dst(ZSTD_compressBound(size));
    const size_t n = dict != nullptr ? ZSTD_compress_usingDict(cctx, dst.data(), dst.size(), src, size, dict->getData(),
                                                               dict->getSize(), 19)
                                     : ZSTD_compressCCtx(cctx, dst.data(), dst.size(), src, size, 19);
    // A failed compression counts as no gain: the sample enters the sum with its raw size.
    return ZSTD_isError(n) ? size : n;
}

// Prints how well a dictionary does on 40 samples from another seed. Measuring on the training
// samples would flatter it, since parts of them are in the dictionary itself.
void check(const DictionaryJob& job)
{
    // Fresh samples the dictionary has not seen.
    auto corpus = job.makeCorpus(job.seed ^ 0xC0FFEEull, 40);
    // One context serves all the calls, which saves setting it up anew for each sample; it is
    // freed after the last.
    auto* cctx = ZSTD_createCCtx();
    size_t raw = 0, plain = 0, withDict = 0;
    // Walks through the joined samples by adding up their sizes: sizes of 100 and 250 put the
    // samples at 0 and 100 and the end at 350.
    const char* p = static_cast<const char*>(corpus.data.getData());
    for (auto size : corpus.sizes)
    {
        raw += size;
        plain += compressedSize(cctx, p, size, nullptr);
        withDict += compressedSize(cctx, p, size, &job.result);
        p += size;
    }
    ZSTD_freeCCtx(cctx);
    // The ratios are taken from the totals, so large samples weigh more than small ones: 1000 raw
    // bytes packed into 250 print as 4.00:1.
    std::printf("  %-18s %zu samples, %zu bytes: level 19 without dictionary %.2f:1, with dictionary %.2f:1\n",
                job.fileName, corpus.sizes.size(), raw, (double)raw / (double)plain, (double)raw / (double)withDict);
}

} // namespace

// Runs the stages in a fixed order: read the arguments, make the staging folder, train, test and
// write all four dictionaries, commit, and only then print the check. Returns 0 on success, 2 for
// wrong arguments and 1 when the work itself fails.
int main(int argc, char* argv[])
{
    // Comes before the staging folder is made, so there is no time in which that folder exists
    // without the handling of signals.
    runa::SignalCleanup::install();
    juce::String folderName;
    bool doCheck = false;
    // Mistakes are noted and the loop goes on, so all unknown options are named in one run. A help
    // request still ends it at once, even after a mistake.
    bool wrong = false;

    // an option is never taken for the folder
    for (int i = 1; i < argc; ++i)
    {
        const auto argument = juce::String::fromUTF8(argv[i]);

        if (argument == "--help" || argument == "-h")
        {
            std::printf("usage: %s <output folder> [--check]\n", argv[0]);
            return 0;
        }

        if (argument == "--check")
            doCheck = true;
        else if (argument.startsWith("-"))
        {
            std::fprintf(stderr, "unknown option %s\n", argument.toRawUTF8());
            wrong = true;
        }
        else if (folderName.isEmpty())
            folderName = argument;
        else
            wrong = true;
    }

    if (wrong || folderName.isEmpty())
    {
        std::fprintf(stderr, "usage: %s <output folder> [--check]\n", argv[0]);
        return 2;
    }
    // the dictionaries show in the folder only once all four are written
    runa::StagedFolder output(juce::File::getCurrentWorkingDirectory().getChildFile(folderName));
    juce::String error;
    // Made before the training starts, so a target that cannot be used is reported at once and not
    // after all the work.
    if (!output.create(error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }
    // The files are written here; the target folder is not touched before commit.
    const juce::File folder = output.getStaging();

    auto jobs = makeJobs();
    // One after the other: the trainer keeps global state while it sorts.
    for (auto& job : jobs)
        train(job);

    // Counts the dictionaries that failed. A failed training or a wrong id moves on to the next
    // job, so one run reports all of those; a failed write ends the loop, as the next would go to
    // the same place. One failure is enough to keep all four from being committed.
    int failures = 0;
    for (const auto& job : jobs)
    {
        if (job.error.isNotEmpty())
        {
            std::fprintf(stderr, "%s: training failed: %s\n", job.fileName, job.error.toRawUTF8());
            ++failures;
            continue;
        }
        // Reads the id from the finished bytes instead of relying on the one that was asked for,
        // so a dictionary that could not be found by its id is never written.
        const unsigned id = ZDICT_getDictID(job.result.getData(), job.result.getSize());
        if (id != job.dictId)
        {
            std::fprintf(stderr, "%s: dictionary id %08X, expected %08X\n", job.fileName, id, job.dictId);
            ++failures;
            continue;
        }
        // every write checked: a full disk fails the run
        if (!runa::OutputFile::writeWhole(folder.getChildFile(job.fileName), job.result.getData(), job.result.getSize(),
                                          error))
        {
            std::fprintf(stderr, "error: %s\n", output.asInTarget(error).toRawUTF8());
            ++failures;
            break;
        }
        std::printf("%s: %zu bytes (capacity %zu), id 0x%08X, k=%u, corpus %zu bytes\n", job.fileName,
                    job.result.getSize(), job.capacity, id, job.k, job.corpusBytes);
    }

    // Leaves before commit, so the files already staged do not reach the target.
    if (failures > 0)
    {
        std::fprintf(stderr, "error: no dictionary is written into %s, which is as it was\n",
                     output.getTarget().getFullPathName().toRawUTF8());
        return 1;
    }
    runa::SignalCleanup::holdUntilExit();
    // The one step that changes the target, taken when all four files are written.
    if (!output.commit(error))
    {
        std::fprintf(stderr, "error: %s\n", error.toRawUTF8());
        return 1;
    }
    std::printf("written into %s\n", output.getTarget().getFullPathName().toRawUTF8());

    // Works on the dictionaries still in memory, after the files are in place. The ratios are for
    // information: a poor one changes neither the files nor the exit code.
    if (doCheck && failures == 0)
    {
        std::printf("check:\n");
        for (const auto& job : jobs)
            ::check(job);
    }
    return failures == 0 ? 0 : 1;
}
