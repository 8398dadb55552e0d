#include "weavenet/hosting/ParameterDescription.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <cstring>

namespace weavenet
{

ParameterDescription::ParameterDescription(const juce::String& parameterId)
{
    copyId(parameterId);
    hasId = parameterId.isNotEmpty();
}

ParameterDescription::ParameterDescription(const juce::String& parameterId, const runa::ParameterRange& range)
    : ParameterDescription(parameterId)
{
    setRange(range);
}

void ParameterDescription::copyId(const juce::String& parameterId)
{
    std::memset(id, 0, sizeof(id));

    const auto* text = parameterId.toRawUTF8();
    const auto length = std::strlen(text);

    if (length > 0 && length < static_cast<size_t>(MaxIdLength))
        std::memcpy(id, text, length);
}

juce::String ParameterDescription::getId() const
{
    return juce::String::fromUTF8(id, static_cast<int>(strnlen(id, sizeof(id))));
}

void ParameterDescription::setRange(const runa::ParameterRange& range)
{
    min = static_cast<float>(range.start);
    max = static_cast<float>(range.end);
    interval = static_cast<float>(range.interval);
    skew = static_cast<float>(range.skew);
    inverted = range.inverted;
}

runa::ParameterRange ParameterDescription::toRange() const
{
    runa::ParameterRange r(min, max, interval, skew);
    r.inverted = inverted;
    return r;
}

ParameterDescription ParameterDescription::withRange(const runa::ParameterRange& range) const
{
    auto copy = *this;
    copy.setRange(range);
    return copy;
}

void ParameterDescription::setSkewForCentre(double centre)
{
    const auto s = static_cast<double>(min);
    const auto e = static_cast<double>(max);
    skew = static_cast<float>(std::log(0.5) / std::log((centre - s) / (e - s)));
}

void ParameterDescription::setValueNames(const juce::StringArray& names)
{
    valueNames = names;

    if (names.size() >= 2)
    {
        min = 0.0f;
        max = static_cast<float>(names.size() - 1);
        interval = 1.0f;
        skew = 1.0f;
        inverted = false;
    }
}

ParameterDescription ParameterDescription::fromValueTree(const juce::ValueTree& parameterTree)
{
    return fromValueTree(parameterTree, parameterTree.getParent().indexOf(parameterTree));
}

ParameterDescription ParameterDescription::fromValueTree(const juce::ValueTree& parameterTree, int indexInParent)
{
    static const juce::Identifier idProperty("ID");
    static const juce::Identifier valueProperty("Value");

    ParameterDescription d;

    d.index = indexInParent;

    if (parameterTree.hasProperty(idProperty))
    {
        const auto idText = parameterTree[idProperty].toString();
        d.copyId(idText);
        d.hasId = true;
    }

    d.setRange(runa::ParameterRange::fromValueTree(parameterTree, runa::ParameterRange::NodeParameters));
    d.defaultValue = static_cast<float>(static_cast<double>(parameterTree.getProperty(valueProperty, 0.0)));
    return d;
}

juce::ValueTree ParameterDescription::toValueTree() const
{
    juce::ValueTree v("Parameter");
    runa::ParameterRange::storeToValueTree(v, toRange(), nullptr, runa::ParameterRange::NodeParameters);
    v.setProperty("ID", getId(), nullptr);
    v.setProperty("Value", defaultValue, nullptr);
    v.setProperty("DefaultValue", defaultValue, nullptr);
    return v;
}

} // namespace weavenet
