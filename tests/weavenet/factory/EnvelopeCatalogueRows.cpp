/*
 * Builds the "envelope" family: two envelopes with the Mod wrapper and two voice-handling nodes
 * with the Node wrapper. Three rows are prepared as locals, and voice_manager is written directly
 * into the table. It is also the only Mono row, which is why polyList leaves it out. The rows
 * follow the order of monoList, and both lists need an edit when a node changes its registration.
 */
#include "tests/weavenet/factory/CatalogueRows.h"

namespace weavenet
{
namespace test
{

CatalogueFamily getEnvelopeFamily()
{
    using R = CatalogueRow::Registration;
    using W = CatalogueRow::Wrapper;

    CatalogueFamily f;
    f.id = "envelope";
    f.monoList = {"simple_ar", "ahdsr", "voice_manager", "silent_killer"};
    f.polyList = {"simple_ar", "ahdsr", "silent_killer"};

    // Equals ln(0.5) / ln(300 / 10000), so 300 sits at half of the 0 to 10000 range. Attack, Hold,
    // Decay and Release of ahdsr share it; a new upper limit would need a new exponent.
    const double time = 0.19767;
    const double step = F(0.1f);

    // Here 0.30103 puts 100 at half of 0 to 1000, so the default of 10 lies well below the middle.
    // The empty braces keep the property list's place in front of the flag.
    auto ar = CatalogueRow{"simple_ar",
                           R::MonoPoly,
                           W::Mod,
                           "A simple attack / release envelope",
                           {{"Attack", 0.0, 1000.0, step, 0.30103, 10.0},
                            {"Release", 0.0, 1000.0, step, 0.30103, 10.0},
                            {"Gate", 0.0, 1.0, 1.0, 1.0, 0.0},
                            {"AttackCurve", 0.0, 1.0, 0.0, 1.0, 0.0}},
                           {{"IsPolyphonic", "simple_ar"}, {"IsControlNode", "simple_ar"}},
                           {},
                           true};

    // Gate defaults to 0, as in simple_ar, so neither envelope starts with its gate open.
    auto ahdsr = CatalogueRow{"ahdsr",
                              R::MonoPoly,
                              W::Mod,
                              "The AHDSR envelope from RUNA",
                              {{"Attack", 0.0, 10000.0, step, time, 10.0},
                               {"AttackLevel", 0.0, 1.0, 0.0, 1.0, 1.0},
                               {"Hold", 0.0, 10000.0, step, time, 20.0},
                               {"Decay", 0.0, 10000.0, step, time, 300.0},
                               {"Sustain", 0.0, 1.0, 0.0, 1.0, 0.5},
                               {"Release", 0.0, 10000.0, step, time, 20.0},
                               {"AttackCurve", 0.0, 1.0, 0.0, 1.0, 0.5},
                               {"Retrigger", 0.0, 1.0, 1.0, 1.0, 0.0},
                               {"Gate", 0.0, 1.0, 1.0, 1.0, 0.0}},
                              {{"IsPolyphonic", "ahdsr"}, {"IsControlNode", "ahdsr"}},
                              {},
                              true};

    auto killer = CatalogueRow{"silent_killer",
                               R::MonoPoly,
                               W::Node,
                               "Send a voice reset message as soon when silence is detected",
                               {{"Threshold", -120.0, -60.0, 1.0, 1.0, -100.0}, {"Active", 0.0, 1.0, 1.0, 1.0, 1.0}},
                               {{"IsPolyphonic", "silent_killer"}}};

    // Kill Voice moves in steps of 1 between 0 and 1. By the row's description a reset is sent
    // below 0.5, so 0 triggers it and the default of 1 does not.
    f.rows = {ar,
              ahdsr,
              {"voice_manager",
               R::Mono,
               W::Node,
               "Sends a voice reset message when `Value < 0.5`",
               {{"Kill Voice", 0.0, 1.0, 1.0, 1.0, 1.0}}},
              killer};

    return f;
}

} // namespace test
} // namespace weavenet
