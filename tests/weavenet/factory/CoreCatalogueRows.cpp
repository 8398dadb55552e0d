/*
 * Builds the "core" family, whose nodes vary too much for one factory. Most rows are therefore
 * written out in the table, while values shared by several rows, and rows that need members set
 * after construction, are prepared above it. The rows use positional initialisation, so empty
 * braces stand in for an unused registry or property list to keep the later flags in the right
 * place. Both name lists are maintained by hand next to the rows, in the same relative order.
 */
#include "tests/weavenet/factory/CatalogueRows.h"

namespace weavenet
{
namespace test
{

CatalogueFamily getCoreFamily()
{
    using R = CatalogueRow::Registration;
    using W = CatalogueRow::Wrapper;

    CatalogueFamily f;
    f.id = "core";
    // Covers all 21 rows, including those that also have a poly variant, so a name in polyList
    // appears here as well.
    f.monoList = {
        "fix_delay", "fm",         "table",       "file_player", "stretch_player", "recorder",  "gain",
        "smoother",  "faust",      "extra_mod",   "pitch_mod",   "global_mod",     "peak",      "peak_unscaled",
        "ramp",      "clock_ramp", "mono2stereo", "oscillator",  "phasor",         "phasor_fm", "granulator"};
    // Has exactly the rows registered as MonoPoly, plus stretch_player, which is registered as
    // MonoPolySame. Rows flagged alwaysPolyphonic are left out, because they are registered as
    // Mono.
    f.polyList = {"file_player", "stretch_player", "gain",   "smoother", "ramp",
                  "clock_ramp",  "oscillator",     "phasor", "phasor_fm"};

    // The index is the parameter value, so 0 shows "Off" and 1 shows "On". With the defaults of
    // stretch_player, Gate and Enable read "On" and ClockSync reads "Off".
    const juce::StringArray offOn{"Off", "On"};
    // The exponent 0.229905 is ln(0.5) / ln((1000 - 20) / (20000 - 20)), so 1000 sits at half of
    // the range. A change to either limit moves that midpoint unless the exponent is worked out
    // again. Shared by oscillator, phasor and phasor_fm, but not by fm, whose default is 20
    // instead of 220.
    const ParameterRow frequency{"Frequency", 20.0, 20000.0, F(0.1f), 0.229905, 220.0};
    // Registry keys for nodes that are polyphonic and also process events. The return type is
    // spelled out because a braced list alone gives a lambda nothing to deduce from.
    const auto both = [](const char* id) -> std::vector<std::pair<const char*, const char*>> {
        return {{"IsPolyphonic", id}, {"IsProcessingRunaEvent", id}};
    };
    // Phasor and phasor_fm take the same parameters in the same order, so an edit here changes
    // both rows.
    const std::vector<ParameterRow> phasorParameters{{"Gate", 0.0, 1.0, 1.0, 1.0, 1.0},
                                                     frequency,
                                                     {"Freq Ratio", 1.0, 16.0, 1.0, 1.0, 1.0},
                                                     {"Phase", 0.0, 1.0, 0.0, 1.0, 0.0}};

    // Kept outside the table because alwaysPolyphonic is assigned by name afterwards. The two
    // empty braces are the registry and the properties; dropping one would shift the final flag
    // into the wrong member.
    auto fm = CatalogueRow{"fm",
                           R::Mono,
                           W::Node,
                           "A FM oscillator that uses the signal input as FM source",
                           {{"Frequency", 20.0, 20000.0, F(0.1f), 0.229905, 20.0},
                            {"Modulator", 0.0, 1.0, 0.0, 1.0, 0.0},
                            {"FreqMultiplier", 1.0, 12.0, 1.0, 1.0, 1.0},
                            {"Gate", 0.0, 1.0, 1.0, 1.0, 1.0}},
                           {},
                           {},
                           true};
    // This is separate from the registration: the row stays Mono and has no entry in polyList.
    fm.alwaysPolyphonic = true;

    // The node is still listed and registered, but both variants are expected to fail on prepare
    // with FaustDisabled. The description and the parameter list are empty.
    auto faust = CatalogueRow{"faust", R::Mono, W::Node, "", {}};
    faust.monoPrepareError = faust.polyPrepareError = Error::FaustDisabled;

    // no host in the test network: each reports its missing source
    auto host = [](const char* name, bool normalised, std::vector<ParameterRow> parameters)
    {
        // The name is also the value of the UncompileableNode key. Only normalisation and
        // parameters vary between the three callers: pitch_mod passes false and no parameters, the
        // other two pass true and an Index.
        auto r = CatalogueRow{name, R::Mono, W::Mod,    "", std::move(parameters), {{"UncompileableNode", name}},
                              {},   false,   normalised};
        r.alwaysPolyphonic = true;
        // Sets the same expected error for mono and poly, so the outcome does not depend on the
        // voice mode.
        r.monoPrepareError = r.polyPrepareError = Error::ContextError;
        return r;
    };

    // Peak and peak_unscaled are equal except for the name and the last flag. The empty braces and
    // the false only fill the places in front of it.
    auto peak = [](const char* name, bool normalised)
    { return CatalogueRow{name, R::Mono, W::Mod, "", {}, {}, {}, false, normalised}; };

    // Fractional fourth numbers tie a range to its midpoint. For gain, 5.42227 puts -12 at half of
    // -100 to 0, since (88 / 100) ^ 5.42227 is about 0.5; for DelayTime, 0.30103 does the same for
    // 100 in 0 to 1000. Clock_ramp repeats the 19 tempo names, so its Tempo limit of 18 has to
    // follow that list, and its default 5 means "1/4".
    f.rows = {
        {"fix_delay",
         R::Mono,
         W::Node,
         "a non-interpolating delay line",
         {{"DelayTime", 0.0, 1000.0, F(0.1f), 0.30103, 100.0}, {"FadeTime", 0.0, 1024.0, 1.0, 1.0, 512.0}}},
        fm,
        {"table", R::Mono, W::Mod, "a (symmetrical) lookup table based waveshaper", {}, {}, {}, false, true},
        {"file_player",
         R::MonoPoly,
         W::Node,
         "A simple file player with multiple playback modes",
         {{"PlaybackMode", 0.0, 2.0, 1.0, 1.0, 0.0, {"Static", "Signal in", "MIDI"}},
          {"Gate", 0.0, 1.0, 1.0, 1.0, 1.0},
          {"RootFrequency", 20.0, 2000.0, 0.0, 1.0, 440.0},
          {"FreqRatio", 0.0, 2.0, F(0.01f), 1.0, 1.0}},
         both("file_player")},
        {"stretch_player",
         R::MonoPolySame,
         W::Node,
         "A buffer player with timestretching",
         {{"Gate", 0.0, 1.0, 1.0, 1.0, 1.0, offOn},
          {"TimeRatio", 0.5, 2.0, 0.0, 0.63093, 1.0},
          {"Pitch", -12.0, 12.0, 0.0, 1.0, 0.0},
          {"Enable", 0.0, 1.0, 1.0, 1.0, 1.0, offOn},
          {"ClockSync", 0.0, 1.0, 1.0, 1.0, 0.0, offOn}},
         both("stretch_player")},
        {"recorder",
         R::Mono,
         W::Node,
         "Record the signal input into a audio file slot",
         {{"State", 0.0, 1.0, 1.0, 1.0, 0.0, {"On", "Off"}}, {"RecordingLength", 0.0, 2000.0, F(0.1f), 1.0, 0.0}}},
        {"gain",
         R::MonoPoly,
         W::Node,
         "A gain module with decibel range and parameter smoothing",
         {{"Gain", -100.0, 0.0, F(0.1f), 5.42227, 0.0},
          {"Smoothing", 0.0, 1000.0, F(0.1f), 0.30103, 20.0},
          {"ResetValue", -100.0, 0.0, F(0.1f), 5.42227, 0.0}},
         {{"IsPolyphonic", "gain"}}},
        {"smoother",
         R::MonoPoly,
         W::Node,
         "Smoothes the input signal using a low pass filter",
         {{"SmoothingTime", 0.0, 2000.0, F(0.1f), 0.231378, 100.0}, {"DefaultValue", 0.0, 1.0, 0.0, 1.0, 0.0}},
         {{"IsPolyphonic", "smoother"}}},
        faust,
        host("extra_mod", true, {{"Index", 0.0, 1.0, 1.0, 1.0, 0.0, {"Extra 1", "Extra 2"}}}),
        host("pitch_mod", false, {}),
        host("global_mod", true, {{"Index", 0.0, 16.0, 1.0, 1.0, 0.0}}),
        peak("peak", true),
        peak("peak_unscaled", false),
        {"ramp",
         R::MonoPoly,
         W::Mod,
         "Creates a ramp signal that can be used as modulation source",
         {{"PeriodTime", F(0.1f), 1000.0, F(0.1f), 1.0, 100.0},
          {"LoopStart", 0.0, 1.0, 0.0, 1.0, 0.0},
          {"Gate", 0.0, 1.0, 0.0, 1.0, 1.0}},
         {{"IsPolyphonic", "ramp"}, {"UseRingBuffer", "ramp"}},
         {},
         false,
         true},
        {"clock_ramp",
         R::MonoPoly,
         W::Mod,
         "Creates a ramp signal that is synced to the RUNA clock",
         {{"Tempo",
           0.0,
           18.0,
           1.0,
           1.0,
           5.0,
           {"1/1", "1/2D", "1/2", "1/2T", "1/4D", "1/4", "1/4T", "1/8D", "1/8", "1/8T", "1/16D", "1/16", "1/16T",
            "1/32D", "1/32", "1/32T", "1/64D", "1/64", "1/64T"}},
          {"Multiplier", 1.0, 16.0, 1.0, 1.0, 1.0},
          {"AddToSignal", 0.0, 1.0, 1.0, 1.0, 0.0, {"No", "Yes"}},
          {"UpdateMode", 0.0, 1.0, 1.0, 1.0, 1.0, {"Continuous", "Synced"}},
          {"Inactive", 0.0, 2.0, 1.0, 1.0, 0.0, {"Current", "Zero", "One"}}},
         {{"IsPolyphonic", "clock_ramp"}, {"IsProcessingRunaEvent", "clock_ramp"}, {"UseRingBuffer", "clock_ramp"}},
         {},
         false,
         true},
        {"mono2stereo", R::Mono, W::Node, "converts a mono signal to a stereo signal (`L->L+R`)", {}},
        {"oscillator",
         R::MonoPoly,
         W::Node,
         "A tone generator with multiple waveforms",
         {{"Mode", 0.0, 4.0, 1.0, 1.0, 0.0, {"Sine", "Saw", "Triangle", "Square", "Noise"}},
          frequency,
          {"Freq Ratio", 1.0, 16.0, 1.0, 1.0, 1.0},
          {"Gate", 0.0, 1.0, 1.0, 1.0, 1.0},
          {"Phase", 0.0, 1.0, 0.0, 1.0, 0.0},
          {"Gain", 0.0, 1.0, 0.0, 1.0, 1.0}},
         both("oscillator"),
         {},
         true},
        {"phasor",
         R::MonoPoly,
         W::Node,
         "A oscillator that creates a naive ramp from 0...1",
         phasorParameters,
         both("phasor"),
         {},
         true},
        {"phasor_fm",
         R::MonoPoly,
         W::Node,
         "A ramp oscillator with FM modulation from the input signal",
         phasorParameters,
         both("phasor_fm"),
         {},
         true},
        {"granulator",
         R::Mono,
         W::Node,
         "A granular synthesiser",
         {{"Position", 0.0, 1.0, 0.0, 1.0, 0.0},
          {"Pitch", 0.5, 2.0, 0.0, 0.63093, 1.0},
          {"GrainSize", 20.0, 800.0, 0.0, 1.0, 80.0},
          {"Density", 0.0, 1.0, 0.0, 1.0, 0.0},
          {"Spread", 0.0, 1.0, 0.0, 1.0, 0.0},
          {"Detune", 0.0, 1.0, 0.0, 1.0, 0.0}}},
    };

    return f;
}

} // namespace test
} // namespace weavenet
