#pragma once

#include "weavenet/hosting/ParameterRange.h"

#include <juce_core/juce_core.h>

namespace weavenet
{

/** Where the global cables are mirrored over OSC: the address prefix, the
    receiving and the sending end, and the value range of each OSC parameter.
    Built from a script's settings object; never fails, missing keys take
    their defaults. */
struct OSCConnectionData : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<OSCConnectionData>;

    struct NamedRange
    {
        juce::String id;
        runa::ParameterRange range;
    };

    explicit OSCConnectionData(const juce::var& settings);

    /** Exact comparison; a missing parameter entry counts as one with an empty
        id and the range 0 to 1. */
    bool operator==(const OSCConnectionData& other) const;
    bool operator!=(const OSCConnectionData& other) const { return !(*this == other); }

    juce::String domain = "/runa_osc_receiver";
    juce::String sourceURL = "127.0.0.1";
    int sourcePort = 9000;
    juce::String targetURL = "127.0.0.1";
    int targetPort = -1;
    bool isReadOnly = true;
    juce::Array<NamedRange> inputRanges;
};

} // namespace weavenet
