// Ranges read from untrusted network and preset trees: the bytes are read as
// an XML document by the checked reader outside files go through, and every
// element is read as a range of each property set, as a node parameter and
// as the description of a host parameter. A range with finite values that
// reads back from a tree must survive another store and read unchanged; so
// must a host parameter's description, and the parameter made from it must
// answer a host.

#include "core/valuetree/DeepTree.h"
#include "resources/support/XmlFileReader.h"
#include "scripting/modules/ScriptedControlAudioParameter.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"
#include "weavenet/hosting/ParameterDescription.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{
bool isFiniteRange(const runa::ParameterRange& r)
{
    return std::isfinite(r.start) && std::isfinite(r.end) && std::isfinite(r.interval) && std::isfinite(r.skew);
}

void checkRangeTree(const juce::ValueTree& tree, int indexInParent)
{
    for (int set = -1; set <= 4; set++)
    {
        const auto r = runa::ParameterRange::fromValueTree(tree, set);
        r.convertFrom0to1(0.5, true);
        r.convertTo0to1(r.start, true);
        r.toDisplayString();

        if (set != runa::ParameterRange::ScriptComponents && isFiniteRange(r))
        {
            juce::ValueTree copy("Range");
            runa::ParameterRange::storeToValueTree(copy, r, nullptr, set);
            FUZZ_CHECK(runa::ParameterRange::fromValueTree(copy, set) == r);
        }
    }

    const auto d = weavenet::ParameterDescription::fromValueTree(tree, indexInParent);
    FUZZ_CHECK(d.id[weavenet::ParameterDescription::MaxIdLength - 1] == 0);
    d.toValueTree();

    using HostParameter = runa::ScriptedControlAudioParameter;

    if (const auto described = HostParameter::Description::fromValueTree(tree))
    {
        const auto again = HostParameter::Description::fromValueTree(described->toValueTree());
        FUZZ_CHECK(again.has_value() && again->id == described->id && again->kind == described->kind &&
                   again->items == described->items);

        HostParameter p(*described, nullptr);
        const auto text = p.getText(0.5f, 100);
        FUZZ_CHECK(std::isfinite(p.getValueForText(text)) && std::isfinite(p.getDefaultValue()));
        p.getNumSteps();
    }

    int index = 0;

    for (const auto& child : tree)
        checkRangeTree(child, index++);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    juce::String error;

    if (auto xml = runa::XmlFileReader::parse(fuzztext::toText(data, size), error))
    {
        auto tree = runa::valuetree::DeepTree::fromXml(*xml);
        checkRangeTree(tree, -1);
        runa::valuetree::DeepTree::release(tree);
    }

    return 0;
}
