#pragma once

#include "scripting/components/ScriptComponent.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace runa
{

class ScriptComponentEditBroadcaster;

/** Edits of an interface made on the content's property tree rather than
    by script code. Changes that touch several trees suspend the content's
    tree watcher, so the content rebuilds once. Message thread only. */
namespace contentedit
{

using ScriptComponent = ScriptingApi::Content::ScriptComponent;
using ComponentList = juce::ReferenceCountedArray<ScriptComponent>;

/** Installs the tree as the content's property tree, dropping the components;
    with rebuild set they are built from it again. Not undoable. */
juce::Result replacePropertyTree(ScriptingApi::Content* c, const juce::ValueTree& tree, bool rebuild);

/** Looks the component up among the script's debug objects; without one
    the "Can't find script location" message is shown. */
void showDefinition(ScriptComponent* sc);

/** Depth first; false from the predicate ends the walk with false. */
bool visitWhile(juce::ValueTree tree, const std::function<bool(juce::ValueTree&)>& f);

/** The tree itself or its first descendant whose "id" equals the value. */
juce::ValueTree findComponentTree(const juce::ValueTree& tree, const juce::var& id);

/** The name with its trailing number raised until no tree has it. */
juce::Identifier makeUniqueId(ScriptingApi::Content* c, const juce::String& name);

void removeComponentData(ScriptingApi::Content* c, const juce::Identifier& id);
void deleteSelection(ScriptingApi::Content* c, ScriptComponentEditBroadcaster* b);

/** False, with the "Existing ID" message, when the new id is taken. */
bool renameComponent(ScriptingApi::Content* c, const juce::Identifier& oldId, const juce::Identifier& newId);

/** Copies the components' trees at an offset; their values and the new
    selection follow on the message thread once the components exist. */
void duplicateComponents(ScriptingApi::Content* c, ComponentList& list, int dx, int dy, juce::UndoManager* um);

juce::uint32 colourFromValue(const juce::var& v);

void replaceComponentData(ScriptingApi::Content* c, const juce::Identifier& id, const juce::var& json,
                          juce::UndoManager* um);

/** Moves the components under the parent (the root without one), keeping
    their places on screen. Not undoable. */
juce::Result setParentOf(ScriptComponent* parent, const juce::var& components);
juce::Result setParentById(ScriptingApi::Content* c, const juce::var& parentId, const juce::var& childIds);

void addComponentData(ScriptingApi::Content* c, juce::ValueTree parent, const juce::Identifier& type,
                      const juce::Identifier& id);

juce::String declarationCode(ComponentList& list);
juce::String callbackCode(ComponentList& list);
juce::String emptyCode(ComponentList& list);

/** Recompiles with the property marked, so the compile stops at the
    script's assignment of it, then clears the mark and recompiles again. */
void findPropertySetter(ScriptComponent* sc, const juce::Identifier& id);

/** The absolute position of a component tree below its properties tree. */
juce::Point<int> absolutePosition(const juce::ValueTree& tree);

} // namespace contentedit
} // namespace runa
