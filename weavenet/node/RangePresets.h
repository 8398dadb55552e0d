#pragma once

#include "modules/core/RestorableObject.h"
#include "weavenet/hosting/ParameterRange.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace weavenet
{

/** The named parameter ranges a range editor offers, read from
    "RangePresets.xml" in the framework folder of the user's application
    data. A missing or unreadable file is replaced by the ten built-ins. */
class RangePresets
{
public:
    struct Preset : public runa::RestorableObject
    {
        /** A "Range" tree: "ID", then the bounds (swapped when inverted),
            "StepSize" and "SkewFactor". */
        juce::ValueTree saveToValueTree() const override;

        /** Name and range from the tree; the index is left as it is. */
        void loadFromValueTree(const juce::ValueTree& v) override;

        runa::ParameterRange range;
        juce::String id;
        int index = 0;
    };

    /** Loads the presets file below the given application-data folder, or
        below the user's one when none is given. */
    explicit RangePresets(const juce::File& appDataFolder = {});

    /** Appends a preset to the list in memory. A middle value strictly
        inside the range sets the skew that puts it at the centre; any other
        keeps the range's skew. */
    void createPreset(const juce::String& name, const runa::ParameterRange& range, double middleValue);

    int getNumPresets() const noexcept { return static_cast<int>(presets.size()); }
    const Preset& getPreset(int i) const { return presets[static_cast<size_t>(i)]; }

    const juce::File& getFile() const noexcept { return file; }

private:
    void createDefaults();
    void writeDefaults() const;

    juce::File file;
    std::vector<Preset> presets;
};

} // namespace weavenet
