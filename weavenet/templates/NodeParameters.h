#pragma once

#include "weavenet/hosting/ParameterDescription.h"

#include <cmath>
#include <limits>

namespace weavenet
{

/** Appends the parameter descriptions of a node class in index order. */
struct NodeParameters
{
    /** A parameter over the range whose skew puts centre at the middle of
        the control (a NaN centre keeps the range's skew), bound to object. */
    static ParameterDescription& add(ParameterDescriptionList& list, const char* name, runa::ParameterRange range,
                                     double centre, double defaultValue, void* object,
                                     ParameterDescription::Callback callback)
    {
        ParameterDescription p(name, range);

        if (!std::isnan(centre))
            p.setSkewForCentre(centre);

        p.defaultValue = static_cast<float>(defaultValue);
        p.index = list.size();
        p.setCallback(object, callback);
        list.add(p);
        return list.getReference(list.size() - 1);
    }

    /** A parameter of named steps; two names or more make its range
        0..count - 1 with step 1, a single one keeps 0..1. */
    static ParameterDescription& addNamed(ParameterDescriptionList& list, const char* name,
                                          const juce::StringArray& valueNames, double defaultValue, void* object,
                                          ParameterDescription::Callback callback)
    {
        auto& p = add(list, name, {0.0, 1.0}, linear(), defaultValue, object, callback);
        p.setValueNames(valueNames);
        return p;
    }

    /** The centre of a range that keeps its skew. */
    static constexpr double linear() noexcept { return std::numeric_limits<double>::quiet_NaN(); }
};

} // namespace weavenet
