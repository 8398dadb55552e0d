#pragma once

// A fixture over a controller with a master chain, and a small helper that
// adds modules below it by type, for the tests of the tree utilities.

#include "modules/core/Builder.h"
#include "modules/core/Chain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "tests/modules/core/TestModules.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestSynths.h"

namespace runa
{
namespace test
{

class ModuleTreeTest : public ModuleTest
{
protected:
    ModuleTreeTest() { mc = std::make_unique<MasterChainController>(); }

    ModulatorSynthChain& root() { return static_cast<MasterChainController&>(*mc).getChain(); }

    /** A module of the type in the child chain (-1: the parent itself) of
        parent, renamed to id. */
    Processor* add(Processor* parent, const juce::Identifier& type, int chainIndex, const juce::String& id)
    {
        raw::Builder builder(mc.get());
        auto* p = builder.create(parent, type, chainIndex);

        if (p != nullptr)
            p->setId(id);

        return p;
    }

    /** A test sound generator (with its gain envelope "TestGate" renamed to
        envelopeId) at the end of the container. */
    TestSynth* addTestSynth(Chain& container, const juce::String& id, const juce::String& envelopeId = "TestGate")
    {
        auto* s = new TestSynth(mc.get(), id, 4);
        s->envelope->setId(envelopeId);
        container.getHandler()->add(s, nullptr);
        return s;
    }

    /** The IDs of the modules an iterator hands out, in order. */
    template <class IteratorType>
    static juce::StringArray idsOf(IteratorType& it)
    {
        juce::StringArray ids;

        while (auto* p = it.getNextProcessor())
            ids.add(dynamic_cast<Processor*>(p)->getId());

        return ids;
    }
};

} // namespace test
} // namespace runa
