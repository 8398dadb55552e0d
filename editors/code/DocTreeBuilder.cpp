/*
 * Rebuilds the item tree when the code changes and hands it to the listeners. codeChanged stores
 * the new root before it calls them, so getRoot already agrees with the tree they receive. Parents
 * hold their children by counted references and children point back weakly, so the links form no
 * cycle that would keep an old tree alive.
 */
#include "editors/code/DocTreeBuilder.h"

#include "editors/code/TextDocument.h"

namespace mcl
{

void DocTreeBuilder::Item::addChild(Ptr child)
{
    if (child == nullptr)
        return;

    child->parent = this;
    children.add(child);
}

juce::String DocTreeBuilder::Item::getFullPath() const
{
    juce::StringArray path;

    // Each ancestor goes in front of the ones found before: c inside b inside a gives "a::b::c".
    for (auto* p = getParent(); p != nullptr; p = p->getParent())
        path.insert(0, p->id);

    path.add(id);
    return path.joinIntoString("::");
}

bool DocTreeBuilder::Item::callRecursive(const std::function<bool(Item&)>& predicate)
{
    if (predicate(*this))
        return true;

    for (auto* c : children)
        if (c->callRecursive(predicate))
            return true;

    return false;
}

juce::ValueTree DocTreeBuilder::Item::toValueTree() const
{
    juce::ValueTree v("Item");
    v.setProperty("ID", id, nullptr);
    v.setProperty("Line", line, nullptr);

    for (auto* c : children)
        v.appendChild(c->toValueTree(), nullptr);

    return v;
}

DocTreeBuilder::DocTreeBuilder(TextDocument& document)
    : CoallescatedCodeDocumentListener(document.getCodeDocument()), textDocument(document)
{
}

DocTreeBuilder::~DocTreeBuilder() = default;

void DocTreeBuilder::addListener(Listener* l)
{
    if (l != nullptr && !listeners.contains(l))
        listeners.add(l);
}

void DocTreeBuilder::removeListener(Listener* l)
{
    listeners.removeAllInstancesOf(l);
}

void DocTreeBuilder::codeChanged(bool, int, int)
{
    root = buildTree();

    // a listener may leave during the call; the others still get the tree
    const auto copy = listeners;

    for (auto& l : copy)
        if (auto* listener = l.get())
            listener->treeRebuilt(root);
}

} // namespace mcl
