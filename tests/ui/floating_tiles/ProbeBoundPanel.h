/*
 * A test panel that records how its content gets built: each createContent call raises a counter
 * and keeps the index it was given, while public fields set how many index names are offered and
 * whether an index is required.
 */
#pragma once

// A module-bound panel over the MIDI processors of a test master chain.

#include "modules/midi/MidiProcessor.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/midi/Transposer.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

#include <functional>

namespace runa::test
{

struct ProbeBoundPanel : public PanelWithProcessorConnection
{
    explicit ProbeBoundPanel(FloatingTile* parent, bool needsIndex = false)
        : PanelWithProcessorConnection(parent), needsIndex(needsIndex)
    {
    }

    static juce::Identifier getPanelId() { return "ProbeBound"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    juce::Component* createContent(int index) override
    {
        // Both records are written before the callback runs, so a callback already sees the build
        // that is under way.
        ++numContentsBuilt;
        lastContentIndex = index;

        if (onCreateContent)
            onCreateContent();

        return new juce::Component("content");
    }

    void fillModuleIds(juce::StringArray& ids) override { fillModuleIdsOfType<MidiProcessor>(ids); }

    void fillIndexNames(juce::StringArray& names) override
    {
        for (int i = 0; i < numIndexes; ++i)
            names.add("Table" + juce::String(i + 1));
    }

    bool requiresIndex() const override { return needsIndex; }

    bool needsIndex;
    int numIndexes = 3;
    // The -2 stands for no build so far and differs from both -1 and the first index, 0.
    int numContentsBuilt = 0, lastContentIndex = -2;
    std::function<void()> onCreateContent;
};

inline Transposer* addTransposer(MasterChainController& mc, const char* id)
{
    auto* p = new Transposer(&mc, id);
    // The chain's handler receives the processor; the returned pointer is for the test to look at,
    // not to delete.
    mc.getChain().getMidiProcessorChain()->getHandler()->add(p, nullptr);
    return p;
}

} // namespace runa::test
