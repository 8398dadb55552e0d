/*
 * Builds the "container" family of catalogue rows: two closures make the rows, and one pass over
 * the finished list sets the per-name exceptions. The serial closure adds the IsVertical property,
 * while the parallel one leaves it out. Both mark the row as processing events and register it as
 * Mono, so this family fills no polyList. The pass at the end finds rows by name, so renaming a
 * node means changing its monoList entry, its row and any matching test in that pass.
 */
#include "tests/weavenet/factory/CatalogueRows.h"

namespace weavenet
{
namespace test
{

CatalogueFamily getContainerFamily()
{
    using R = CatalogueRow::Registration;
    using W = CatalogueRow::Wrapper;

    CatalogueFamily f;
    f.id = "container";
    // Holds the same 28 names in the same order as the rows below. Nothing in this function
    // compares the two, so a new node has to be entered in both places.
    f.monoList = {"chain",        "split",        "multi",
                  "modchain",     "midichain",    "frame1_block",
                  "frame2_block", "framex_block", "oversample2x",
                  "oversample4x", "oversample8x", "oversample16x",
                  "oversample",   "fix8_block",   "fix16_block",
                  "fix32_block",  "fix64_block",  "fix128_block",
                  "fix256_block", "fix_blockx",   "dynamic_blocksize",
                  "offline",      "repitch",      "clone",
                  "no_midi",      "soft_bypass",  "sidechain",
                  "branch"};

    // Steps of 1 from 0 to 4 give five positions, one per name. The last number before the names
    // is the default index, so 1 selects "2x", and the five oversample rows all share that default
    // whatever factor their own name carries.
    const ParameterRow oversampling{"Oversampling", 0.0, 4.0, 1.0, 1.0, 1.0, {"None", "2x", "4x", "8x", "16x"}};
    const std::pair<const char*, const char*> vertical{"IsVertical", "1"};

    auto serial = [&](const char* name, const char* description, std::vector<ParameterRow> parameters = {},
                      std::vector<std::pair<const char*, const char*>> properties = {})
    {
        // Goes in at the front, so a row's own properties follow it: fix_blockx ends up with
        // IsVertical "1" and then BlockSize "64". Rows that pass no properties still get this one.
        properties.insert(properties.begin(), vertical);
        CatalogueRow r{name, R::Mono, W::OwnClass, description, std::move(parameters), {}, std::move(properties)};
        r.processesEvents = true;
        return r;
    };

    // Takes no properties argument, so split, multi and branch carry neither IsVertical nor any
    // other property.
    auto parallel = [&](const char* name, const char* description, std::vector<ParameterRow> parameters = {})
    {
        CatalogueRow r{name, R::Mono, W::OwnClass, description, std::move(parameters)};
        r.processesEvents = true;
        return r;
    };

    const char* oversampleText = "Processes the child nodes with a higher samplerate";

    // For dynamic_blocksize the default 4 is an index, not a size: counting from 0 through 1, 8,
    // 16, 32 it lands on "64". For repitch, 0.63092975 is ln(0.5) / ln((1 - 0.5) / (2 - 0.5)), the
    // exponent that puts a factor of 1.0 at half of the 0.5 to 2.0 range.
    f.rows = {
        serial("chain", "A container for serial processing of nodes"),
        parallel("split", "Processes each node independently and sums up the output."),
        parallel("multi", "Process every channel with a different child node"),
        serial("modchain", "a serial chain optimized for modulation sources"),
        serial("midichain", "Sends MIDI events to child nodes"),
        serial("frame1_block", "Per sample processing for 1 audio channels"),
        serial("frame2_block", "Per sample processing for 2 audio channels"),
        serial("framex_block", "Enables per sample processing for the child nodes."),
        serial("oversample2x", oversampleText, {oversampling}),
        serial("oversample4x", oversampleText, {oversampling}),
        serial("oversample8x", oversampleText, {oversampling}),
        serial("oversample16x", oversampleText, {oversampling}),
        serial("oversample", oversampleText, {oversampling}),
        serial("fix8_block", "Split the audio signal into fixed length chunks of 8 samples."),
        serial("fix16_block", "Split the audio signal into fixed length chunks of 16 samples."),
        serial("fix32_block", "Split the audio signal into fixed length chunks of 32 samples."),
        serial("fix64_block", "Split the audio signal into fixed length chunks of 64 samples."),
        serial("fix128_block", "Split the audio signal into fixed length chunks of 128 samples."),
        serial("fix256_block", "Split the audio signal into fixed length chunks of 256 samples."),
        serial("fix_blockx", "Split the audio signal into adjustable fixed length chunks", {}, {{"BlockSize", "64"}}),
        serial("dynamic_blocksize", "A container that processes its childnode with a dynamic buffer size",
               {{"BlockSize", 0.0, 7.0, 1.0, 1.0, 4.0, {"1", "8", "16", "32", "64", "128", "256", "512"}}}),
        serial("offline", ""),
        serial("repitch", "Resamples the audio signal and processes its child nodes with a different sample rate",
               {{"RepitchFactor", 0.5, 2.0, 0.0, 0.63092975, 1.0},
                {"Interpolation", 0.0, 2.0, 1.0, 1.0, 0.0, {"Cubic", "Linear", "None"}}}),
        serial("clone", "An array of equal nodes with dynamic resizing",
               {{"NumClones", 1.0, 1.01, 1.0, 1.0, 1.0},
                {"SplitSignal", 0.0, 2.0, 1.0, 1.0, 2.0, {"Serial", "Parallel", "Copy"}}}),
        serial("no_midi", "Prevents child nodes from processing MIDI events"),
        serial("soft_bypass", "Allows soft bypassing without clicks", {}, {{"SmoothingTime", "20"}}),
        serial("sidechain", "Creates a empty audio by duplicating the channel amount for sidechain routing."),
        parallel("branch", "Processes a single child based on the branch index", {{"Index", 0.0, 10.0, 1.0, 1.0, 0.0}}),
    };

    // Iterates by reference because the rows are edited in place; a copy would lose the changes.
    // Rows that match no name keep the defaults of CatalogueRow.
    for (auto& r : f.rows)
    {
        const juce::String name(r.name);

        if (name == "clone")
            r.containerColour = 0xff949494;
        else if (name == "midichain")
            r.containerColour = 0xffc65638;
        else if (name == "modchain")
            r.containerColour = 0xffbe952c;

        // the oversampler refuses to run per voice
        if (name.startsWith("oversample"))
            r.polyPrepareError = Error::IllegalPolyphony;
    }

    return f;
}

} // namespace test
} // namespace weavenet
