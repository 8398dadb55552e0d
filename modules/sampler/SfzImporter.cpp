/*
 * Turns an SFZ text file into a sample map tree. parseFile builds a tree of sections, with
 * currentTarget as the place where the next opcodes go; copyInheritedOpcodes then fills regions
 * from the sections above them, and buildSampleMap writes one sample per region. The order
 * matters, since buildSampleMap reads only the region's own opcodes. Opcodes keep their SFZ names
 * until that last step, so that values such as the default path and the sample name can be
 * combined there. Errors leave through fail, which throws.
 */
#include "modules/sampler/SfzImporter.h"

#include "core/platform/Platform.h"
#include "core/util/StoredNumber.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <climits>
#include <cmath>

namespace runa
{

struct SfzImporter::Control : public SfzOpcodeTarget
{
    using SfzOpcodeTarget::SfzOpcodeTarget;
    juce::String getHeaderName() const override { return "<control>"; }
};

struct SfzImporter::Global : public SfzOpcodeTarget
{
    using SfzOpcodeTarget::SfzOpcodeTarget;
    juce::String getHeaderName() const override { return "<global>"; }
};

// Its position among the global's children gives the group number that a region falls back to in
// buildSampleMap.
struct SfzImporter::Group : public SfzOpcodeTarget
{
    using SfzOpcodeTarget::SfzOpcodeTarget;
    juce::String getHeaderName() const override { return "<group>"; }

    juce::String label;
};

// Becomes one sample in the map. Inherited values are copied into its opcodes, so buildSampleMap
// can read them without climbing the tree.
struct SfzImporter::Region : public SfzOpcodeTarget
{
    using SfzOpcodeTarget::SfzOpcodeTarget;
    juce::String getHeaderName() const override { return "<region>"; }
};

namespace sfz_importer_cpp
{

// How parseOpcode reads the text after the equal sign. All kinds but Label end up in the section's
// opcodes.
enum class ValueKind
{
    Text,
    Note,
    Integer,
    LoopMode,
    Double,
    Label
};

struct Opcode
{
    const char* name;
    ValueKind kind;
    const char* property; // null: not a sample property
};

// Indexes matter: the sample map is built in this order.
constexpr int GroupVolumeIndex = 13;
constexpr int GroupLabelIndex = 15;
// These numbers must match the rows of opcodeTable. The key row stands behind lokey, hikey and
// pitch_keycenter, so a key value replaces all three when the map is built.
constexpr int KeyIndex = 16;
constexpr int SampleIndex = 0;

const std::array<Opcode, 22> opcodeTable{{{"sample", ValueKind::Text, "FileName"},
                                          {"lokey", ValueKind::Note, "LoKey"},
                                          {"hikey", ValueKind::Note, "HiKey"},
                                          {"lovel", ValueKind::Integer, "LoVel"},
                                          {"hivel", ValueKind::Integer, "HiVel"},
                                          {"offset", ValueKind::Integer, "SampleStart"},
                                          {"end", ValueKind::Integer, "SampleEnd"},
                                          {"loop_mode", ValueKind::LoopMode, "LoopEnabled"},
                                          {"loop_start", ValueKind::Integer, "LoopStart"},
                                          {"loop_end", ValueKind::Integer, "LoopEnd"},
                                          {"tune", ValueKind::Integer, "Pitch"},
                                          {"pitch_keycenter", ValueKind::Note, "Root"},
                                          {"volume", ValueKind::Integer, "Volume"},
                                          {"group_volume", ValueKind::Integer, nullptr},
                                          {"pan", ValueKind::Integer, "Pan"},
                                          {"group_label", ValueKind::Label, nullptr},
                                          {"key", ValueKind::Integer, nullptr},
                                          {"default_path", ValueKind::Text, nullptr},
                                          {"lorand", ValueKind::Double, nullptr},
                                          {"hirand", ValueKind::Double, nullptr},
                                          {"seq_length", ValueKind::Integer, nullptr},
                                          {"seq_position", ValueKind::Integer, nullptr}}};

// Deeper chains (a <control> under a <control> ...) are refused, so no walk
// over the sections can exhaust the stack.
constexpr int MaxDepth = 256;

// The match is exact and case-sensitive; -1 tells parseOpcode to ignore the opcode.
int findOpcode(const juce::String& name)
{
    for (int i = 0; i < static_cast<int>(opcodeTable.size()); ++i)
        if (name == opcodeTable[static_cast<size_t>(i)].name)
            return i;

    return -1;
}

// The leading integer, saturated to the int range; 0 when there is none.
int leadingInteger(const juce::String& text)
{
    auto t = text.getCharPointer();

    while (!t.isEmpty() && t.isWhitespace())
        ++t;

    bool negative = false;

    if (*t == '-' || *t == '+')
    {
        negative = *t == '-';
        ++t;
    }

    juce::int64 v = 0;

    while (!t.isEmpty() && t.isDigit())
    {
        // The limit at each digit keeps a long number from overflowing. It is one above INT_MAX so
        // that -2147483648 can still be reached; a positive value is cut to INT_MAX at the end.
        v = juce::jmin(v * 10 + static_cast<juce::int64>(*t - '0'), static_cast<juce::int64>(INT_MAX) + 1);
        ++t;
    }

    if (negative)
        v = -v;

    return static_cast<int>(juce::jlimit(static_cast<juce::int64>(INT_MIN), static_cast<juce::int64>(INT_MAX), v));
}

double leadingDouble(const juce::String& text)
{
    // A number too large for a double would read as infinity and upset the later division, so it
    // becomes 0.
    const auto v = text.getDoubleValue();
    return std::isfinite(v) ? v : 0.0;
}

// A search for [A-Ga-g]#?-?[0-9].
bool containsNoteName(const juce::String& text)
{
    // one character a step: indexing the UTF-8 text walks it from the start
    const auto wide = text.toUTF32();
    const auto n = static_cast<int>(wide.length());
    const auto at = [&wide](int i) { return wide[i]; };

    for (int i = 0; i < n; ++i)
    {
        const auto c = juce::CharacterFunctions::toUpperCase(at(i));

        if (c < 'A' || c > 'G')
            continue;

        // For "c#-1" the index steps over the sharp and the minus and finds the digit 1. Plain
        // "60" has no letter from A to G and so is no note name.
        int j = i + 1;

        if (j < n && at(j) == '#')
            ++j;

        if (j < n && at(j) == '-')
            ++j;

        if (j < n && juce::CharacterFunctions::isDigit(at(j)))
            return true;
    }

    return false;
}

int depthOf(const SfzImporter::SfzOpcodeTarget* t)
{
    int depth = 0;

    for (auto* p = t; p != nullptr; p = p->parent.get())
        ++depth;

    return depth;
}

// The search begins at the target itself: a group asked for its group returns itself, and a region
// passes on to the group that holds it. The result is null when the chain ends without a match.
template <class T>
juce::WeakReference<SfzImporter::SfzOpcodeTarget> findAbove(SfzImporter::SfzOpcodeTarget* t)
{
    for (auto* p = t; p != nullptr; p = p->parent.get())
        if (dynamic_cast<T*>(p) != nullptr)
            return p;

    return nullptr;
}

// Round half to even, within a range an int holds.
int roundToEven(double v)
{
    // Halves go to the even side under the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The
    // limit comes first because converting a double outside the int range is undefined.
    return static_cast<int>(std::nearbyint(juce::jlimit(-1.0e6, 1.0e6, v)));
}

} // namespace sfz_importer_cpp

//==============================================================================
SfzImporter::SfzOpcodeTarget::SfzOpcodeTarget(SfzOpcodeTarget* parentTarget) : parent(parentTarget)
{
    // Joining the parent here keeps children in file order, which later sets group numbers and
    // sample IDs.
    if (parentTarget != nullptr)
        parentTarget->children.add(this);
}

SfzImporter::SfzOpcodeTarget::~SfzOpcodeTarget() = default;

SfzImporter::SfzOpcodeTarget::WeakPtr SfzImporter::SfzOpcodeTarget::getParentControl()
{
    return sfz_importer_cpp::findAbove<Control>(this);
}

SfzImporter::SfzOpcodeTarget::WeakPtr SfzImporter::SfzOpcodeTarget::getParentGlobal()
{
    return sfz_importer_cpp::findAbove<Global>(this);
}

SfzImporter::SfzOpcodeTarget::WeakPtr SfzImporter::SfzOpcodeTarget::getParentGroup()
{
    return sfz_importer_cpp::findAbove<Group>(this);
}

SfzImporter::SfzOpcodeTarget::WeakPtr SfzImporter::SfzOpcodeTarget::findFirstGlobal()
{
    if (dynamic_cast<Global*>(this) != nullptr)
        return this;

    for (auto* c : children)
        if (auto g = c->findFirstGlobal())
            return g;

    return nullptr;
}

void SfzImporter::SfzOpcodeTarget::toDebugString(juce::String& s, int& depth) const
{
    const auto indent = juce::String::repeatedString(" ", depth);
    s << indent << getHeaderName() << "\n";

    for (const auto& nv : opcodes)
        s << indent << "-" << nv.name.toString() << ":" << nv.value.toString() << "\n";

    ++depth;

    for (auto* c : children)
        c->toDebugString(s, depth);

    --depth;
}

//==============================================================================
SfzImporter::SfzImporter(const juce::File& f) : sfzFile(f) {}

void SfzImporter::fail(const juce::String& message, int line) const
{
    // The callers rely on the throw: after a failed check they use the pointer without testing it
    // again.
    throw SfzParsingError{line, message};
}

int SfzImporter::parseNoteNumber(const juce::String& text)
{
    if (!sfz_importer_cpp::containsNoteName(text))
        return sfz_importer_cpp::leadingInteger(text);

    const auto upper = text.toUpperCase();

    // Middle C, number 60, is named C3 here, so "c4" gives 72. The result is -1 when no name fits.
    for (int i = 0; i < 127; ++i)
        if (upper.contains(juce::MidiMessage::getMidiNoteName(i, true, true, 3)))
            return i;

    return -1;
}

juce::ValueTree SfzImporter::importSfzFile(juce::ValueTree& sampleMap)
{
    // The caller's variable gets a new tree, whatever it held before. If parsing throws, the
    // caller is left with these three properties and no samples.
    sampleMap = juce::ValueTree("samplemap");
    sampleMap.setProperty("RelativePath", 0, nullptr);
    sampleMap.setProperty("FileName", sfzFile.getFullPathName(), nullptr);
    sampleMap.setProperty("SaveMode", 1, nullptr);

    parseFile();
    copyInheritedOpcodes();
    buildSampleMap(sampleMap);

    return sampleMap;
}

juce::String SfzImporter::toDebugString() const
{
    juce::String s;
    int depth = 0;

    if (root != nullptr)
        root->toDebugString(s, depth);

    return s;
}

void SfzImporter::parseFile()
{
    juce::StringArray lines;
    lines.addLines(sfzFile.loadFileAsString());

    for (int i = 0; i < lines.size(); ++i)
        parseLine(lines[i], i, lines.size());
}

void SfzImporter::parseLine(const juce::String& rawLine, int lineIndex, int numLines)
{
    using namespace sfz_importer_cpp;

    auto line = rawLine.trimStart();

    if (line.contains("//"))
        line = line.upToFirstOccurrenceOf("//", false, false);

    // Blank and comment lines count too, so lineNumber keeps step with the file.
    ++lineNumber;

    if (line.trim().isEmpty())
        return;

    // Gives files that begin with another header a global to hang their sections on.
    auto newRootGlobal = [this]()
    {
        currentTarget = new Global(nullptr);
        root = currentTarget;
    };

    // Measures the parent of the section about to be made, so currentTarget must already point to
    // it. A parent at depth 255 still takes a child; one at 256 does not.
    auto checkDepth = [this]()
    {
        if (depthOf(currentTarget.get()) >= MaxDepth)
            fail("Sections nested too deep", lineNumber);
    };

    if (line.startsWith("<control>"))
    {
        if (currentTarget == nullptr)
            newRootGlobal();

        checkDepth();
        currentTarget = new Control(currentTarget.get());
    }
    else if (line.startsWith("<global>"))
    {
        // A global goes under the nearest control above the current section, or becomes the root
        // when there is none. The depth is tested on p, since checkDepth would measure
        // currentTarget instead.
        SfzOpcodeTarget::Ptr p = currentTarget != nullptr ? currentTarget->getParentControl().get() : nullptr;

        if (p != nullptr && depthOf(p.get()) >= MaxDepth)
            fail("Sections nested too deep", lineNumber);

        currentTarget = new Global(p.get());

        if (p == nullptr)
            root = currentTarget;
    }
    else if (line.startsWith("<group>"))
    {
        if (currentTarget == nullptr)
            newRootGlobal();

        // Climbs back to the global first, so that a group following another group or its regions
        // becomes a sibling, not a child.
        currentTarget = currentTarget->getParentGlobal().get();

        if (currentTarget == nullptr)
            fail("no valid parent for group", lineNumber);

        if (lineIndex == numLines - 1)
            fail("Empty Group", lineIndex);

        checkDepth();
        auto* g = new Group(currentTarget.get());
        // The constructor has already added the group, so the first child of a global is called
        // "Group 1".
        g->label = "Group " + juce::String(currentTarget->children.size());
        currentTarget = g;
    }
    else if (line.startsWith("<region>"))
    {
        if (currentTarget == nullptr)
        {
            newRootGlobal();
            auto* g = new Group(currentTarget.get());
            g->label = "Group 1";
            currentTarget = g;
        }

        // From an earlier region this climbs to its group, which makes the two siblings. Directly
        // under a global there is no group to find, and the import fails.
        currentTarget = currentTarget->getParentGroup().get();

        if (currentTarget == nullptr)
            fail("no valid parent for group", lineNumber);

        checkDepth();
        currentTarget = new Region(currentTarget.get());
    }

    // Takes the header off so that opcodes may follow it on the same line: a region header with
    // key=60 behind it leaves just the opcode.
    if (line.contains(">"))
        line = line.fromFirstOccurrenceOf(">", false, false);

    juce::StringArray tokens;

    // Values may hold spaces: "sample=Grand Piano.wav" splits in two, and the part without an
    // equal sign is joined to the token before it. A run of several spaces becomes one, because
    // empty parts are skipped.
    for (const auto& t : juce::StringArray::fromTokens(line, " ", ""))
    {
        if (t.trim().isEmpty())
            continue;

        if (t.containsChar('='))
            tokens.add(t);
        else if (tokens.isEmpty())
            fail("Invalid token!", lineNumber);
        else
            tokens.getReference(tokens.size() - 1) << " " << t;
    }

    for (const auto& t : tokens)
        parseOpcode(t);
}

void SfzImporter::parseOpcode(const juce::String& token)
{
    using namespace sfz_importer_cpp;

    const int equalSign = token.indexOfChar('=');

    // A second equal sign is refused too, so a value cannot contain one.
    if (equalSign < 0 || token.indexOfChar(equalSign + 1, '=') >= 0)
        fail("No opcode found", lineNumber);

    const auto name = token.substring(0, equalSign);
    const auto value = token.substring(equalSign + 1);
    const int index = findOpcode(name);

    // Unknown opcodes are passed over, even before the first section, so files that use other
    // features still import.
    if (index < 0)
        return;

    const auto& opcode = opcodeTable[static_cast<size_t>(index)];

    // Labels are kept in the group itself, not in its opcodes, so regions do not inherit them.
    if (opcode.kind == ValueKind::Label)
    {
        auto* g = dynamic_cast<Group*>(currentTarget.get());

        if (g == nullptr)
            fail("type mismatch", 0);

        g->label = value;
        return;
    }

    if (currentTarget == nullptr)
        fail("No Region for opcode", lineNumber);

    juce::var v;

    switch (opcode.kind)
    {
    case ValueKind::Text:
        v = value.replaceCharacter('\\', '/');
        break;
    case ValueKind::Note:
        v = parseNoteNumber(value);
        break;
    case ValueKind::Integer:
        v = leadingInteger(value);
        break;
    case ValueKind::LoopMode:
        v = value == "loop_continuous" ? 1 : 0;
        break;
    case ValueKind::Double:
        v = leadingDouble(value);
        break;
    case ValueKind::Label:
        break;
    }

    currentTarget->opcodes.set(juce::Identifier(name), v);
}

void SfzImporter::copyInheritedOpcodes()
{
    if (currentTarget == nullptr)
        return;

    SfzOpcodeTarget::Ptr control = currentTarget->getParentControl().get();
    SfzOpcodeTarget::Ptr global = currentTarget->getParentGlobal().get();

    if (global == nullptr)
        return;

    // With volume=-3 in the region and volume=-6 in the group, the region keeps -3. Without its
    // own it takes -6, which then also shuts out the global's value.
    auto inherit = [](SfzOpcodeTarget* from, SfzOpcodeTarget* region)
    {
        if (from == nullptr)
            return;

        // the region's own value wins
        for (const auto& nv : from->opcodes)
            if (!nv.value.isVoid() && !region->opcodes.contains(nv.name))
                region->opcodes.set(nv.name, nv.value);
    };

    for (auto* group : global->children)
    {
        for (auto* region : group->children)
        {
            if (dynamic_cast<Region*>(region) == nullptr)
                fail("type mismatch", 0);

            // nearest first: the group's value wins over the global's, that
            // one over the control's
            inherit(group, region);
            inherit(global.get(), region);
            inherit(control.get(), region);
        }
    }
}

void SfzImporter::buildSampleMap(juce::ValueTree& sampleMap)
{
    using namespace sfz_importer_cpp;

    int highestGroup = 0;
    SfzOpcodeTarget::Ptr global = root != nullptr ? root->findFirstGlobal().get() : nullptr;

    if (global != nullptr)
    {
        int groupNumber = 0;
        int sampleId = 1;

        for (auto* group : global->children)
        {
            ++groupNumber;
            highestGroup = juce::jmax(highestGroup, groupNumber);

            for (auto* region : group->children)
            {
                if (dynamic_cast<Region*>(region) == nullptr)
                    fail("type mismatch", 0);

                const auto& ops = region->opcodes;
                juce::ValueTree sample("sample");
                sample.setProperty("ID", sampleId++, nullptr);
                // Defaults, set before the table loop so that lovel and hivel can replace them.
                sample.setProperty("LoVel", 0, nullptr);
                sample.setProperty("HiVel", 127, nullptr);

                for (int i = 0; i < static_cast<int>(opcodeTable.size()); ++i)
                {
                    // group_volume is added to the volume after the loop, and labels are not among
                    // the opcodes.
                    if (i == GroupLabelIndex || i == GroupVolumeIndex)
                        continue;

                    const auto& opcode = opcodeTable[static_cast<size_t>(i)];
                    const auto* value = ops.getVarPointer(juce::Identifier(opcode.name));

                    if (value == nullptr || value->isVoid() || value->isUndefined())
                        continue;

                    if (i == KeyIndex)
                    {
                        sample.setProperty("Root", *value, nullptr);
                        sample.setProperty("LoKey", *value, nullptr);
                        sample.setProperty("HiKey", *value, nullptr);
                    }
                    else if (i == SampleIndex)
                    {
                        // A default_path of "Piano" and a sample of "/c3.wav" give "Piano/c3.wav".
                        // Without a default path the added slash is removed again, so the path
                        // stays relative to the SFZ file's folder.
                        auto path = ops["default_path"].toString();

                        if (!path.endsWithChar('/'))
                            path << "/";

                        auto name = value->toString();

                        if (name.startsWithChar('/'))
                            name = name.substring(1);

                        path << name;

                        if (path.startsWithChar('/'))
                            path = path.substring(1);

                        sample.setProperty("FileName",
                                           Platform::getChildFile(sfzFile.getParentDirectory(), path).getFullPathName(),
                                           nullptr);
                    }
                    else if (opcode.property != nullptr)
                    {
                        sample.setProperty(opcode.property, *value, nullptr);
                    }
                }

                if (ops.contains("group_volume"))
                {
                    // Added in 64 bits and then limited, so two large values cannot overflow:
                    // volume=-6 and group_volume=2 give -4.
                    const auto sum = static_cast<juce::int64>(StoredNumber::toInt(ops["volume"])) +
                                     StoredNumber::toInt(ops["group_volume"]);
                    sample.setProperty("Volume", static_cast<int>(juce::jlimit<juce::int64>(INT_MIN, INT_MAX, sum)),
                                       nullptr);
                }

                int rrGroup = 0;
                const double lo = ops["lorand"];
                const double hi = ops["hirand"];

                // True only when hirand is above lorand, so the divisor is positive. The place of
                // the random range gives the group: 0.25 to 0.5 is 0.25 / 0.25 + 1 = 2. Rounding
                // absorbs shortened decimals, so 0.333 to 0.667 also gives 2.
                if (lo != juce::jmax(hi, lo))
                    rrGroup = roundToEven(lo / (hi - lo)) + 1;
                else if (StoredNumber::toInt(ops["seq_length"]) != 0)
                    rrGroup = StoredNumber::toInt(ops["seq_position"]);

                // 0 means that the random and sequence opcodes gave no group, so the region takes
                // the number of its section.
                if (rrGroup != 0)
                {
                    sample.setProperty("RRGroup", rrGroup, nullptr);
                    highestGroup = juce::jmax(highestGroup, rrGroup);
                }
                else
                {
                    sample.setProperty("RRGroup", groupNumber, nullptr);
                }

                sampleMap.appendChild(sample, nullptr);
            }
        }
    }

    // The amount covers numbers from the opcodes too: two groups with one region sent to
    // round-robin group 4 give 4. A map without samples still gets at least 1.
    sampleMap.setProperty("RRGroupAmount", juce::jmax(1, highestGroup), nullptr);
}

} // namespace runa
