/*
 * Describes the five effect nodes the fx family must offer in both the mono and the poly list,
 * each with a row of expected parameters, registry entries and prepare result.
 */
#include "tests/weavenet/factory/CatalogueRows.h"

namespace weavenet
{
namespace test
{

CatalogueFamily getFxFamily()
{
    using R = CatalogueRow::Registration;
    using W = CatalogueRow::Wrapper;

    CatalogueFamily f;
    f.id = "fx";
    f.monoList = {"reverb", "sampleandhold", "bitcrush", "haas", "phase_delay"};
    f.polyList = f.monoList;

    auto reverb = CatalogueRow{
        "reverb",
        R::MonoPolyRefuses,
        W::Node,
        "The default JUCE reverb implementation",
        {{"Damping", 0.0, 1.0, 0.0, 1.0, 0.5}, {"Width", 0.0, 1.0, 0.0, 1.0, 0.5}, {"Size", 0.0, 1.0, 0.0, 1.0, 0.5}}};
    // The reverb has a poly creator and so belongs in polyList, but its poly variant must report
    // this error once prepared and show a refusal text in place of the description above.
    reverb.polyPrepareError = Error::IllegalPolyphony;

    // Steps such as 0.1 are given as float literals because ranges are compared with
    // EXPECT_DOUBLE_EQ: 0.1f widened to double is about 0.1000000015, which does not pass as the
    // double 0.1.
    f.rows = {reverb,
              {"sampleandhold",
               R::MonoPoly,
               W::Node,
               "A sample and hold effect node",
               {{"Counter", 1.0, 64.0, 1.0, 1.0, 1.0}},
               {{"IsPolyphonic", "sampleandhold"}}},
              {"bitcrush",
               R::MonoPoly,
               W::Node,
               "A bitcrusher effect node",
               {{"BitDepth", 4.0, 16.0, F(0.1f), 1.0, 16.0}, {"Mode", 0.0, 1.0, 1.0, 1.0, 0.0, {"DC", "Bipolar"}}},
               {{"IsPolyphonic", "bitcrush"}}},
              {"haas",
               R::MonoPoly,
               W::Node,
               "A Haas effect (simulate stereo position using delay)",
               {{"Position", -1.0, 1.0, F(0.1f), 1.0, 0.0}},
               {{"IsPolyphonic", "haas"}}},
              {"phase_delay",
               R::MonoPoly,
               W::Node,
               "A phase delay for comb filtering",
               {{"Frequency", 20.0, 20000.0, F(0.1f), 0.229905, 400.0}},
               {{"IsPolyphonic", "phase_delay"}}}};

    return f;
}

} // namespace test
} // namespace weavenet
