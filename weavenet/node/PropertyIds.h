/*
 * Declares the identifiers under which network trees store their children and properties. Code
 * that reads or writes a tree names the constant, so a misspelt name fails to compile instead of
 * silently addressing another property.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace weavenet
{

/** The tags and property names of network trees. */
namespace PropertyIds
{
// The text is made from the name itself: WEAVENET_ID(MinValue) defines an Identifier called
// MinValue that holds "MinValue". Renaming an entry therefore also changes the name looked up in
// trees, and trees saved under the old name no longer match. Being inline variables, the constants
// are one shared object each, however many source files include them.
#define WEAVENET_ID(x) inline const juce::Identifier x(#x);
WEAVENET_ID(Network)
WEAVENET_ID(Node)
WEAVENET_ID(Nodes)
WEAVENET_ID(Parameters)
WEAVENET_ID(Parameter)
WEAVENET_ID(Properties)
WEAVENET_ID(Property)
WEAVENET_ID(Connections)
WEAVENET_ID(Connection)
WEAVENET_ID(ModulationTargets)
WEAVENET_ID(ModulationTarget)
WEAVENET_ID(SwitchTargets)
WEAVENET_ID(SwitchTarget)
WEAVENET_ID(Bookmarks)
WEAVENET_ID(Bookmark)
WEAVENET_ID(ComplexData)
WEAVENET_ID(Networks)
WEAVENET_ID(Factory)
WEAVENET_ID(ID)
WEAVENET_ID(FactoryPath)
WEAVENET_ID(Bypassed)
WEAVENET_ID(Name)
WEAVENET_ID(NodeColour)
WEAVENET_ID(Comment)
WEAVENET_ID(Folded)
WEAVENET_ID(Frozen)
WEAVENET_ID(Value)
WEAVENET_ID(MinValue)
WEAVENET_ID(MaxValue)
WEAVENET_ID(StepSize)
WEAVENET_ID(SkewFactor)
WEAVENET_ID(MidPoint)
WEAVENET_ID(Inverted)
WEAVENET_ID(Automated)
WEAVENET_ID(LocalId)
WEAVENET_ID(Enabled)
WEAVENET_ID(NodeId)
WEAVENET_ID(ParameterId)
WEAVENET_ID(AllowCompilation)
WEAVENET_ID(AllowPolyphonic)
WEAVENET_ID(CompileChannelAmount)
WEAVENET_ID(HasTail)
WEAVENET_ID(SuspendOnSilence)
WEAVENET_ID(Version)
WEAVENET_ID(ShowComments)
WEAVENET_ID(LockNumChannels)
WEAVENET_ID(CommentWidth)
WEAVENET_ID(Public)
WEAVENET_ID(BypassRampTimeMs)
WEAVENET_ID(IsVertical)
WEAVENET_ID(SmoothingTime)
WEAVENET_ID(Locked)
WEAVENET_ID(ShowParameters)
WEAVENET_ID(BlockSize)
WEAVENET_ID(ShowClones)
WEAVENET_ID(DisplayedClones)
WEAVENET_ID(Index)
WEAVENET_ID(NumParameters)
WEAVENET_ID(DefaultValue)
WEAVENET_ID(OpType)
WEAVENET_ID(Converter)
WEAVENET_ID(Expression)
WEAVENET_ID(EmbeddedData)
#undef WEAVENET_ID
} // namespace PropertyIds

/** The value a property takes where it is written at its default; an
    undefined var for ids without one. */
juce::var getDefaultPropertyValue(const juce::Identifier& id);

} // namespace weavenet
