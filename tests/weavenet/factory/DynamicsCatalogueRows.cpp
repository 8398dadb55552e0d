/*
 * Builds the "dynamics" family of five nodes, all using the Mod wrapper. Gate, comp and limiter
 * come from one closure, as they differ only in name and description, while updown_comp and
 * envelope_follower are written out. All five names are in both lists, but four of them are
 * expected to refuse polyphonic preparation; only envelope_follower is a regular MonoPoly row.
 */
#include "tests/weavenet/factory/CatalogueRows.h"

namespace weavenet
{
namespace test
{

CatalogueFamily getDynamicsFamily()
{
    using R = CatalogueRow::Registration;
    using W = CatalogueRow::Wrapper;

    CatalogueFamily f;
    f.id = "dynamics";
    f.monoList = {"gate", "comp", "limiter", "updown_comp", "envelope_follower"};
    // Copies the finished mono list, so it has to come after that assignment. A node without a
    // poly variant would need a separate list here.
    f.polyList = f.monoList;

    const double step = F(0.1f);

    // Attack and Release use 0.43068 = ln(0.5) / ln(50 / 250), which puts their default of 50 at
    // half travel. The IsPolyphonic key holds a fixed string and not the id, so the three rows
    // carry an identical pair.
    auto processor = [step](const char* id, const char* description)
    {
        auto r = CatalogueRow{id,
                              R::MonoPolyRefuses,
                              W::Mod,
                              description,
                              {{"Threshhold", -100.0, 0.0, step, 5.42227, 0.0},
                               {"Attack", 0.0, 250.0, step, 0.43068, 50.0},
                               {"Release", 0.0, 250.0, step, 0.43068, 50.0},
                               {"Ratio", 1.0, 32.0, step, 0.29680, 1.0},
                               {"Sidechain", 0.0, 2.0, 1.0, 1.0, 0.0, {"Disabled", "Original", "Sidechain"}}},
                              {{"IsPolyphonic", "illegal_poly"}},
                              {},
                              false,
                              true};
        // Belongs with MonoPolyRefuses: the poly variant is registered, yet preparing it is
        // expected to give IllegalPolyphony. The mono error keeps its default.
        r.polyPrepareError = Error::IllegalPolyphony;
        return r;
    };

    // Threshold exponents differ because their midpoints do: 3.49279 puts -18 at half of -100 to
    // 0, and 11.20231 puts -6 there.
    auto updown = CatalogueRow{"updown_comp",
                               R::MonoPolyRefuses,
                               W::Mod,
                               "A compressor with adjustable knee, RMS detection and upwards compression",
                               {{"LowThreshold", -100.0, 0.0, 0.0, 3.49279, -100.0},
                                {"LowRatio", F(0.2f), 100.0, 0.0, 0.14362, 1.0},
                                {"HighThreshold", -100.0, 0.0, 0.0, 11.20231, 0.0},
                                {"HighRatio", F(0.2f), 100.0, 0.0, 0.14362, 1.0},
                                {"Knee", 0.0, F(0.3f), 0.0, 1.0, F(0.15f)},
                                {"Attack", 0.0, 1000.0, 0.0, 0.23138, 50.0},
                                {"Release", 0.0, 1000.0, 0.0, 0.23138, 50.0},
                                {"RMS", 0.0, 1.0, 1.0, 1.0, 1.0, {"Off", "On"}}}};
    updown.polyPrepareError = Error::IllegalPolyphony;

    auto follower = CatalogueRow{"envelope_follower",
                                 R::MonoPoly,
                                 W::Mod,
                                 "",
                                 {{"Attack", 0.0, 1000.0, step, 0.23138, 20.0},
                                  {"Release", 0.0, 1000.0, step, 0.23138, 20.0},
                                  {"ProcessSignal", 0.0, 1.0, 0.0, 1.0, 0.0}},
                                 {},
                                 {},
                                 false,
                                 true};
    // Sets this row apart from the other four: it has no expected poly error and no IsPolyphonic
    // key, and instead records that its poly variant reports itself as mono.
    follower.polyVariantReportsMono = true;

    f.rows = {processor("gate", "A gate effect with the ducking amount as modulation signal"),
              processor("comp", "A compressor with the ducking amount as modulation signal"),
              processor("limiter", "A limiter with the ducking amount as modulation signal"), updown, follower};

    return f;
}

} // namespace test
} // namespace weavenet
