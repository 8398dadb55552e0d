/*
 * Edits the content's property tree by component id: treeOf() finds a component's tree, and the
 * functions change that tree, not the component objects. An id without a tree gives an invalid
 * tree, which the edits test for and mostly pass over quietly. Removing, renaming, adding and
 * duplicating take an undo manager, while the two parent setters go through moveTree() and record
 * nothing. The code generators empty the list they are given, and findPropertySetter() works
 * through two compiles in a row.
 */
#include "scripting/objects/ContentEdit.h"

#include "core/util/StoredNumber.h"
#include "core/valuetree/Helpers.h"
#include "core/valuetree/VarTreeConversion.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/interpreter/RunaJavascriptEngine.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/objects/ScriptComponentEditBroadcaster.h"

namespace runa
{
namespace contentedit
{
namespace
{

const juce::Identifier idId("id"), xId("x"), yId("y"), typeId("type"), widthId("width"), heightId("height"),
    parentComponentId("parentComponent"), componentType("Component");

// Null when the content, its processor or the main controller is missing; callers test for it.
ScriptComponentEditBroadcaster* broadcasterOf(ScriptingApi::Content* c)
{
    auto* p = c != nullptr ? c->getProcessor() : nullptr;

    if (p == nullptr || p->getMainController() == nullptr)
        return nullptr;

    return p->getMainController()->getScriptComponentEditBroadcaster();
}

// A null result is passed on to the tree calls, which then make the change without recording it.
juce::UndoManager* undoManagerOf(ScriptingApi::Content* c)
{
    auto* b = broadcasterOf(c);
    return b != nullptr ? &b->getUndoManager() : nullptr;
}

juce::ValueTree treeOf(ScriptingApi::Content* c, const juce::var& id)
{
    return c != nullptr ? findComponentTree(c->getContentProperties(), id) : juce::ValueTree();
}

/** Moves the child tree under the parent tree (the properties tree when the
    parent is it), keeping its place on screen. False when the parent lies
    inside the child. */
bool moveTree(juce::ValueTree child, juce::ValueTree parent)
{
    // A missing tree counts as done, so a list with unknown ids still moves the rest.
    if (!child.isValid() || !parent.isValid())
        return true;

    // Appending a tree below itself would close a loop in the parent chain.
    if (valuetree::Helpers::isSelfOrAncestor(parent, child))
        return false;

    // Both positions are read before the tree changes parent, because they are summed along the
    // parent chain. A child at 30, 40 on screen going into a parent at 10, 15 gets x 20 and y 25.
    const auto abs = absolutePosition(child);
    const auto parentAbs = absolutePosition(parent);
    child.setProperty(xId, abs.x - parentAbs.x, nullptr);
    child.setProperty(yId, abs.y - parentAbs.y, nullptr);

    // A child already under this parent keeps its place among its siblings. Otherwise it must
    // leave the old parent first, since a tree can have only one.
    if (child.getParent() != parent)
    {
        child.getParent().removeChild(child, nullptr);
        parent.appendChild(child, nullptr);
    }

    return true;
}

void clearSelection(ScriptingApi::Content* c)
{
    if (auto* b = broadcasterOf(c))
        b->deselectAll(true);
}

const juce::Result childAsParentError = juce::Result::fail("Can't set a child as a parent of its parent");

} // namespace

// The predicate sees a tree before its children. It may change properties, but must not add or
// remove children of a tree being walked, as that would upset the running iteration.
bool visitWhile(juce::ValueTree tree, const std::function<bool(juce::ValueTree&)>& f)
{
    if (!f(tree))
        return false;

    for (auto child : tree)
    {
        if (!visitWhile(child, f))
            return false;
    }

    return true;
}

// The result refers to the same data as the tree searched, so setting a property on it edits the
// content directly.
juce::ValueTree findComponentTree(const juce::ValueTree& tree, const juce::var& id)
{
    juce::ValueTree found;

    visitWhile(tree,
               [&](juce::ValueTree& t)
               {
                   if (t.getProperty(idId) == id)
                   {
                       found = t;
                       return false;
                   }

                   return true;
               });

    return found;
}

// Sums x and y upwards and stops at the first tree that is not a component. A component at 5, 6
// inside a panel at 10, 20 gives 15, 26.
juce::Point<int> absolutePosition(const juce::ValueTree& tree)
{
    juce::Point<int> p;

    for (auto t = tree; t.isValid() && t.hasType(componentType); t = t.getParent())
        p += {StoredNumber::toInt(t.getProperty(xId)), StoredNumber::toInt(t.getProperty(yId))};

    return p;
}

// When the trailing number of "Knob12" reads as 12, the base is "Knob" and Knob12 itself is tried
// first, then Knob13. A number of 0 keeps the whole name as base and starts at 1, so "Knob" gives
// Knob1 at the earliest and is never returned unchanged.
juce::Identifier makeUniqueId(ScriptingApi::Content* c, const juce::String& name)
{
    const int n = StoredNumber::toTrailingInt(name);
    const auto number = juce::String(n);
    const int at = name.lastIndexOf(number);
    const auto base = (n != 0 && at >= 0) ? name.substring(0, at) : name;

    for (int i = n == 0 ? 1 : n;; ++i)
    {
        const auto candidate = base + juce::String(i);

        if (!treeOf(c, candidate).isValid())
            return juce::Identifier(candidate);
    }
}

// The component's child trees go with it.
void removeComponentData(ScriptingApi::Content* c, const juce::Identifier& id)
{
    auto t = treeOf(c, id.toString());

    if (t.isValid())
        t.getParent().removeChild(t, undoManagerOf(c));
}

void deleteSelection(ScriptingApi::Content* c, ScriptComponentEditBroadcaster* b)
{
    if (c == nullptr || b == nullptr)
        return;

    ValueTreeUpdateWatcher::ScopedSuspender ss(c->getUpdateWatcher());
    ScriptComponentEditBroadcaster::SelectionIterator it(b);

    while (auto* sc = it.next())
    {
        auto t = treeOf(c, sc->getName().toString());

        // With a panel and its child both selected, removing the panel takes the child along; the
        // child's own lookup then finds nothing and is skipped.
        if (t.isValid())
            t.getParent().removeChild(t, &b->getUndoManager());
    }

    b->deselectAll(true);
}

bool renameComponent(ScriptingApi::Content* c, const juce::Identifier& oldId, const juce::Identifier& newId)
{
    // Checked before anything changes. Renaming an existing component to its own id also ends
    // here.
    if (treeOf(c, newId.toString()).isValid())
    {
        showMessageWithIcon("Existing ID", "The ID " + newId.toString() + " already exists. Pick another one.", 0);
        return false;
    }

    auto t = treeOf(c, oldId.toString());

    if (t.isValid())
    {
        auto* um = undoManagerOf(c);
        t.setProperty(idId, newId.toString(), um);

        // Children name their parent by id and would otherwise keep the old one. Deeper
        // descendants name their own parents, so one level is enough.
        for (auto child : t)
            child.setProperty(parentComponentId, newId.toString(), um);
    }

    return true;
}

void duplicateComponents(ScriptingApi::Content* c, ComponentList& list, int dx, int dy, juce::UndoManager* um)
{
    ComponentList sources;
    // Takes the components over and leaves the caller's list empty, even when there is no content.
    sources.swapWith(list);

    if (c == nullptr)
        return;

    juce::Array<juce::var> values;

    // The values are read now, one per source in the same order, and applied once the copies exist
    // as components.
    for (auto* sc : sources)
        values.add(sc->getValue());

    juce::StringArray newIds;
    juce::Array<int> directCopies; // index into newIds of each source's copy

    {
        ValueTreeUpdateWatcher::ScopedSuspender ss(c->getUpdateWatcher());

        for (auto* sc : sources)
        {
            auto t = treeOf(c, sc->getName().toString());

            if (!t.isValid())
            {
                // Keeps this array in step with the sources and values, which are read by the same
                // index later.
                directCopies.add(-1);
                continue;
            }

            auto copy = t.createCopy();
            const auto pos = sc->getPosition();
            copy.setProperty(xId, pos.getX() + dx, um);
            copy.setProperty(yId, pos.getY() + dy, um);
            // The copy joins the content before it is renamed, so makeUniqueId() sees the ids
            // already given inside it. If a panel holds Knob and Knob1, the copies become Knob2
            // and Knob3; in a detached copy both would come out as Knob2.
            t.getParent().appendChild(copy, um);

            // The walk below visits the copy itself first, so its new id lands at this index and
            // its descendants' ids follow. If the first source has two children, the second copy's
            // index is 3.
            directCopies.add(newIds.size());

            visitWhile(copy,
                       [&](juce::ValueTree& v)
                       {
                           const auto id = makeUniqueId(c, v.getProperty(idId).toString());
                           v.setProperty(idId, id.toString(), um);
                           newIds.add(id.toString());
                           return true;
                       });

            // A second walk, because every parent must have its final id first. The copy itself is
            // left out: it stays under the source's parent.
            for (auto child : copy)
            {
                visitWhile(child,
                           [um](juce::ValueTree& v)
                           {
                               const auto parentId = v.getParent().getProperty(idId);

                               if (parentId.isVoid())
                                   return false;

                               v.setProperty(parentComponentId, parentId, um);
                               return true;
                           });
            }
        }

        if (auto* b = broadcasterOf(c))
            b->deselectAll(false);

        juce::WeakReference<ScriptingApi::Content> content(c);

        // Posted so that it runs after the suspender above has ended. The content may be deleted
        // by then, hence the weak reference and the lists captured by value.
        juce::MessageManager::callAsync(
            [content, newIds, directCopies, values]()
            {
                auto* ct = content.get();

                if (ct == nullptr)
                    return;

                for (int i = 0; i < directCopies.size(); ++i)
                {
                    if (directCopies[i] < 0)
                        continue;

                    if (auto* copy = ct->getComponentWithName(newIds[directCopies[i]]))
                        copy->setValue(values[i]);
                }

                ComponentList selection;

                // Covers all new ids, so the nested copies are selected along with their parents.
                for (const auto& id : newIds)
                {
                    if (auto* sc = ct->getComponentWithName(id))
                        selection.add(sc);
                }

                if (auto* b = broadcasterOf(ct))
                    b->replaceSelection(selection, true);
            });
    }
}

juce::uint32 colourFromValue(const juce::var& v)
{
    return ScriptConversions::colourFromVar(v);
}

void replaceComponentData(ScriptingApi::Content* c, const juce::Identifier& id, const juce::var& json,
                          juce::UndoManager* um)
{
    auto t = treeOf(c, id.toString());
    auto newTree = varToContentProperties(json);

    // Both trees are checked before the removal, so unusable data leaves the old component in
    // place.
    if (!t.isValid() || !newTree.isValid())
        return;

    auto parent = t.getParent();
    // Read before the removal, so the new tree takes the same place among its siblings. The old
    // children go with the old tree; only those in the new data remain.
    const int index = parent.indexOf(t);
    parent.removeChild(t, um);
    parent.addChild(newTree, index, um);
}

juce::Result setParentOf(ScriptComponent* parent, const juce::var& components)
{
    auto* array = components.getArray();

    if (array == nullptr)
        return juce::Result::fail("Invalid var");

    ScriptingApi::Content* content = nullptr;
    juce::ValueTree parentTree;

    if (parent != nullptr)
    {
        content = parent->getParentContent();
        parentTree = treeOf(content, parent->getName().toString());
    }
    else
    {
        // Without a parent, the content can only come from the first element, so that one must be
        // a component. Later elements that are not components are skipped.
        auto* first = dynamic_cast<ScriptComponent*>(array->isEmpty() ? nullptr : array->getFirst().getObject());

        if (first == nullptr)
            return juce::Result::fail("Nothing done");

        content = first->getParentContent();

        if (content != nullptr)
            parentTree = content->getContentProperties();
    }

    for (const auto& v : *array)
    {
        if (auto* sc = dynamic_cast<ScriptComponent*>(v.getObject()))
        {
            // Ends at the first refusal; components moved before it stay moved.
            if (!moveTree(treeOf(content, sc->getName().toString()), parentTree))
                return childAsParentError;
        }
    }

    clearSelection(content);
    return juce::Result::ok();
}

juce::Result setParentById(ScriptingApi::Content* c, const juce::var& parentId, const juce::var& childIds)
{
    if (c == nullptr)
        return juce::Result::ok();

    const auto pid = parentId.toString();
    auto parentTree = treeOf(c, pid);

    // A component whose id is really "root" comes before the properties tree.
    if (!parentTree.isValid() && pid == "root")
        parentTree = c->getContentProperties();

    // An unknown parent moves nothing and still returns ok.
    if (auto* ids = childIds.getArray(); ids != nullptr && parentTree.isValid())
    {
        for (const auto& id : *ids)
        {
            if (!moveTree(treeOf(c, id.toString()), parentTree))
            {
                clearSelection(c);
                return childAsParentError;
            }
        }
    }

    clearSelection(c);
    return juce::Result::ok();
}

void addComponentData(ScriptingApi::Content* c, juce::ValueTree parent, const juce::Identifier& type,
                      const juce::Identifier& id)
{
    // The properties are set without undo while the tree is detached; only the append is recorded,
    // so undoing it removes the whole component. The id is used as given, without a check that it
    // is free.
    juce::ValueTree t(componentType);
    t.setProperty(typeId, type.toString(), nullptr);
    t.setProperty(idId, id.toString(), nullptr);
    t.setProperty(xId, 0, nullptr);
    t.setProperty(yId, 0, nullptr);
    t.setProperty(widthId, 100, nullptr);
    t.setProperty(heightId, 100, nullptr);
    parent.appendChild(t, undoManagerOf(c));
}

juce::String declarationCode(ComponentList& list)
{
    ComponentList components;
    components.swapWith(list);

    juce::String name;

    // A single component skips the question and gets a plain statement.
    if (components.size() != 1)
        name = askForUniqueName("Array", "Enter the name for the array variable or nothing for a list of single "
                                         "statements");

    juce::String code;

    if (name.isNotEmpty())
    {
        code << "const var " << name << " = [";
        // Measured before any element is added, so later lines align under the first: "const var
        // knobs = [" gives 19 spaces.
        const auto indent = juce::String::repeatedString(" ", code.length());

        for (int i = 0; i < components.size(); ++i)
        {
            code << "Content.getComponent(\"" << components[i]->getName().toString() << "\")";

            if (i < components.size() - 1)
                code << ",\n" << indent;
        }

        code << "];\n";
        return code;
    }

    for (auto* sc : components)
    {
        const auto id = sc->getName().toString();
        code << "const var " << id << " = Content.getComponent(\"" << id << "\");\n";
    }

    code << "\n";
    return code;
}

juce::String callbackCode(ComponentList& list)
{
    ComponentList components;
    components.swapWith(list);

    juce::String code;

    for (auto* sc : components)
    {
        const auto id = sc->getName().toString();
        // An id of Knob1 gives the function name onKnob1Control.
        const auto callback = "on" + id + "Control";
        code << "\ninline function " << callback << "(component, value)\n{\n\t//Add your custom logic here...\n};\n\n"
             << "Content.getComponent(\"" << id << "\").setControlCallback(" << callback << ");\n";
    }

    return code;
}

juce::String emptyCode(ComponentList& list)
{
    list.clear();
    return {};
}

juce::Result replacePropertyTree(ScriptingApi::Content* c, const juce::ValueTree& tree, bool rebuild)
{
    if (c == nullptr || !tree.isValid())
        return juce::Result::fail("Invalid var");

    c->installPropertyTree(tree, rebuild);
    return juce::Result::ok();
}

void showDefinition(ScriptComponent* sc)
{
    auto* jp = sc != nullptr ? dynamic_cast<JavascriptProcessor*>(sc->getScriptProcessor()) : nullptr;
    auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr;

    // A missing component, a processor of another kind or a missing engine all fall through to the
    // message.
    if (engine != nullptr)
    {
        // found: no view here moves to the place
        if (DebugInformationBase::findRowInProvider(*engine, sc) != nullptr)
            return;
    }

    showMessageWithIcon("Can't find script location", "The variable definition can't be found", 1);
}

void findPropertySetter(ScriptComponent* sc, const juce::Identifier& id)
{
    auto* jp = sc != nullptr ? dynamic_cast<JavascriptProcessor*>(sc->getScriptProcessor()) : nullptr;

    if (jp == nullptr)
        return;

    // The compile may delete the component and the processor may go before the posted call, so
    // both are held weakly.
    ScriptComponent::WeakPtr weak(sc);
    juce::WeakReference<Processor> processor(sc->getProcessor());
    // Set before the compile, which has to meet the mark while the script runs.
    sc->setSearchedProperty(id);

    jp->compileScript(
        [weak, processor](const JavascriptProcessor::SnippetResult&)
        {
            // the second compile runs after this one has finished
            juce::MessageManager::callAsync(
                [weak, processor]()
                {
                    // Cleared before the second compile, which would otherwise stop at the same
                    // assignment again.
                    if (auto* c = weak.get())
                        c->setSearchedProperty({});

                    if (auto* side = dynamic_cast<JavascriptProcessor*>(processor.get()))
                        side->compileScript();
                });
        });
}

} // namespace contentedit
} // namespace runa
