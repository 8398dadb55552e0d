/*
 * Gives the expected catalogue entries of the filter family: the two name lists in the order the
 * factory must return them, and one row per name with the parameters, registry entries and
 * description a built node has to show. NodeCatalogueTest compares these ids, ranges, defaults and
 * texts with the live nodes, so a value changed here must match the node itself. A name added to
 * the mono list needs a row too, since listed paths and rows are checked against each other.
 */
#include "tests/weavenet/factory/CatalogueRows.h"

namespace weavenet
{
namespace test
{

CatalogueFamily getFiltersFamily()
{
    using R = CatalogueRow::Registration;
    using W = CatalogueRow::Wrapper;

    CatalogueFamily f;
    f.id = "filters";
    f.monoList = {"one_pole", "svf",  "svf_eq",  "biquad",        "ladder",
                  "ring_mod", "moog", "allpass", "linkwitzriley", "convolution"};
    f.polyList = {"one_pole", "svf", "svf_eq", "biquad", "ladder", "ring_mod", "moog", "allpass", "linkwitzriley"};

    const juce::StringArray offOn{"Off", "On"};

    auto filter = [&](const char* id, juce::StringArray modes)
    {
        // A single mode leaves nothing to step through, so the range stays 0 to 1 with step 0, as
        // for ladder with only LP24. With more names the last index is the maximum: svf has five
        // modes and runs from 0 to 4 in steps of 1.
        const bool named = modes.size() > 1;
        const double last = named ? modes.size() - 1.0 : 1.0;

        return CatalogueRow{id,
                            R::MonoPoly,
                            W::Node,
                            "A filter node",
                            {{"Frequency", 20.0, 20000.0, 0.0, 0.229905, 1000.0},
                             {"Q", F(0.3f), F(9.9f), 0.0, 0.264718, 1.0},
                             {"Gain", -18.0, 18.0, 0.0, 1.0, 0.0},
                             {"Smoothing", 0.0, 1.0, 0.0, 0.30103, F(0.01f)},
                             {"Mode", 0.0, last, named ? 1.0 : 0.0, 1.0, 0.0, modes},
                             {"Enabled", 0.0, 1.0, 1.0, 1.0, 1.0, offOn}},
                            {{"IsPolyphonic", id}}};
    };

    f.rows = {filter("one_pole", {"LP", "HP"}),
              filter("svf", {"LP", "HP", "BP", "Notch", "Allpass"}),
              filter("svf_eq", {"LowPass", "HighPass", "LowShelf", "HighShelf", "Peak"}),
              filter("biquad", {"LowPass", "High Pass", "Low Shelf", "High Shelf", "Peak", "Reso Low"}),
              filter("ladder", {"LP24"}),
              filter("ring_mod", {"RingMod"}),
              filter("moog", {"One Pole", "Two Poles", "Four Poles"}),
              filter("allpass", {"All Pass"}),
              filter("linkwitzriley", {"LP", "HP", "AP"}),
              {"convolution",
               R::Mono,
               W::Node,
               "A convolution reverb node",
               {{"Gate", 0.0, 1.0, 1.0, 1.0, 1.0, offOn},
                {"Predelay", 0.0, 1000.0, 1.0, 1.0, 0.0},
                {"Damping", -100.0, 0.0, F(0.1f), 5.422271, 0.0},
                {"HiCut", 20.0, 20000.0, 1.0, 0.229905, 20000.0},
                {"Multithread", 0.0, 1.0, 1.0, 1.0, 0.0, offOn}}}};

    return f;
}

} // namespace test
} // namespace weavenet
