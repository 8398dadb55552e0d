/*
 * Lists what the jdsp family must offer and how each of its nodes looks once built. The three
 * delay rows come from one helper, because they differ only in name and description, while chorus
 * and compressor are built first and then given the error their poly variants must raise. The
 * finished rows are gathered in the order of the mono list, and the tests read them for a mono and
 * a poly network alike.
 */
#include "tests/weavenet/factory/CatalogueRows.h"

namespace weavenet
{
namespace test
{

CatalogueFamily getJdspFamily()
{
    using R = CatalogueRow::Registration;
    using W = CatalogueRow::Wrapper;

    CatalogueFamily f;
    f.id = "jdsp";
    f.monoList = {"jchorus", "jlinkwitzriley", "jdelay", "jdelay_thiran", "jdelay_cubic", "jcompressor", "jpanner"};
    f.polyList = {"jchorus", "jdelay", "jdelay_thiran", "jdelay_cubic", "jcompressor", "jpanner"};

    // the poly lines end at 30 ms, unskewed
    auto delay = [](const char* id, const char* description)
    {
        auto r =
            CatalogueRow{id,
                         R::MonoPoly,
                         W::Node,
                         description,
                         {{"Limit", 0.0, 1000.0, 0.0, 0.30103, 1000.0}, {"DelayTime", 0.0, 1000.0, 0.0, 0.30103, 0.0}},
                         {{"IsPolyphonic", id}}};
        // A non-empty polyParameters replaces the whole parameter list in a poly network instead
        // of patching it, so both parameters are repeated here. Limit defaults to its maximum in
        // either list: 1000 for the mono line, 30 for the poly one.
        r.polyParameters = {{"Limit", 0.0, 30.0, 0.0, 1.0, 30.0}, {"DelayTime", 0.0, 30.0, 0.0, 1.0, 0.0}};
        return r;
    };

    auto chorus = CatalogueRow{"jchorus",
                               R::MonoPolyRefuses,
                               W::Node,
                               "",
                               {{"CentreDelay", 0.0, 100.0, 0.0, 1.0, 7.0},
                                {"Depth", 0.0, 1.0, 0.0, 1.0, 0.25},
                                {"Feedback", -1.0, 1.0, 0.0, 1.0, 0.0},
                                {"Rate", 0.0, 100.0, 0.0, 0.30103, 1.0},
                                {"Mix", 0.0, 1.0, 0.0, 1.0, 0.5}}};
    // Only the poly network expects this error; the mono variant has to prepare without it. The
    // registry list stays empty, so no IsPolyphonic entry is looked up for this node.
    chorus.polyPrepareError = Error::IllegalPolyphony;

    auto compressor = CatalogueRow{"jcompressor",
                                   R::MonoPolyRefuses,
                                   W::Mod,
                                   "",
                                   {{"Treshold", -100.0, 0.0, 0.0, 5.422271, 0.0},
                                    {"Ratio", 1.0, 32.0, 0.0, 0.465801, 1.0},
                                    {"Attack", 0.0, 300.0, 0.0, 0.386853, 1.0},
                                    {"Release", 0.0, 300.0, 0.0, 0.203795, 100.0}},
                                   {},
                                   {},
                                   false,
                                   true};
    compressor.polyPrepareError = Error::IllegalPolyphony;

    // An empty description is an expectation like the others: the node must return an empty text.
    // For enumerated parameters the maximum is the last name's index, so the seven Rule names span
    // 0 to 6, and the default of 1 selects Balanced.
    f.rows = {
        chorus,
        {"jlinkwitzriley",
         R::Mono,
         W::Node,
         "",
         {{"Frequency", 20.0, 20000.0, 0.0, 0.229905, 2000.0}, {"Type", 0.0, 2.0, 1.0, 1.0, 0.0, {"LP", "HP", "AP"}}}},
        delay("jdelay", "A linear interpolating delay line with low computational cost and a low-pass filtering "
                        "effect."),
        delay("jdelay_thiran", "A delay line using the thiran interpolation. Good performance, flat amplitude "
                               "response but not suitable for fast modulation"),
        delay("jdelay_cubic", "A delay line using a 3rd order Lagrange interpolator. Flat amplitude response, "
                              "modulatable but the highest CPU usage"),
        compressor,
        {"jpanner",
         R::MonoPoly,
         W::Node,
         "",
         {{"Pan", -1.0, 1.0, 0.0, 1.0, 0.0},
          {"Rule",
           0.0,
           6.0,
           1.0,
           1.0,
           1.0,
           {"Linear", "Balanced", "Sine3dB", "Sine4.5dB", "Sine6dB", "Sqrt3dB", "Sqrt4p5dB"}}},
         {{"IsPolyphonic", "jpanner"}}}};

    return f;
}

} // namespace test
} // namespace weavenet
