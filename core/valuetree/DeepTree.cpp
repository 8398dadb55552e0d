#include "core/valuetree/DeepTree.h"

#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

namespace runa::valuetree
{

namespace deep_tree_cpp
{

bool isDeeperThan(const juce::XmlElement& xml, int depth)
{
    std::vector<std::pair<const juce::XmlElement*, int>> pending{{&xml, 1}};

    while (!pending.empty())
    {
        const auto [e, level] = pending.back();
        pending.pop_back();

        if (level > depth)
            return true;

        for (auto* c : e->getChildIterator())
            if (!c->isTextElement())
                pending.emplace_back(c, level + 1);
    }

    return false;
}

/** Writes the element as juce::ValueTree::writeToStream writes the tree
    fromXml makes of it, without its children; false where that tree has a
    name the stream cannot carry. */
bool writeElement(juce::OutputStream& out, const juce::XmlElement& e, const juce::String& type,
                  std::unordered_set<const void*>& seen)
{
    if (type.isEmpty())
        return false;

    juce::NamedValueSet properties;
    properties.setFromXmlAttributes(e);

    // the stream's reader sets each property by name: a repeated name would
    // take the last value where a lookup in fromXml's tree finds the first
    std::vector<int> kept;
    kept.reserve(static_cast<size_t>(properties.size()));
    seen.clear();

    for (int i = 0; i < properties.size(); ++i)
    {
        const auto name = properties.getName(i);

        if (name.isNull() || name.toString().isEmpty())
            return false;

        if (seen.insert(name.getCharPointer().getAddress()).second)
            kept.push_back(i);
    }

    int numChildren = 0;

    for (auto* c : e.getChildIterator())
        numChildren += c->isTextElement() ? 0 : 1;

    out.writeString(type);
    out.writeCompressedInt(static_cast<int>(kept.size()));

    for (auto i : kept)
    {
        out.writeString(properties.getName(i).toString());
        properties.getValueAt(i).writeToStream(out);
    }

    out.writeCompressedInt(numChildren);
    return true;
}

} // namespace deep_tree_cpp

juce::ValueTree DeepTree::fromXml(const juce::XmlElement& xml)
{
    return fromXml(xml, xml.isTextElement() ? juce::Identifier() : juce::Identifier(xml.getTagName()));
}

juce::ValueTree DeepTree::fromXml(const juce::XmlElement& xml, const juce::Identifier& rootType)
{
    using namespace deep_tree_cpp;

    const auto withRootType = [&](juce::ValueTree v)
    {
        if (!v.isValid() || v.hasType(rootType))
            return v;

        juce::ValueTree typed(rootType);
        typed.copyPropertiesAndChildrenFrom(v, nullptr);
        return typed;
    };

    if (xml.isTextElement() || rootType.isNull() || !isDeeperThan(xml, shallowDepth))
        return withRootType(juce::ValueTree::fromXml(xml));

    // The toolkit's reader of its binary form puts each child in place
    // without a message: the document is written in that form, parents
    // before their children, and read back.
    juce::MemoryOutputStream out;
    std::unordered_set<const void*> seen;
    std::vector<const juce::XmlElement*> pending{&xml};

    while (!pending.empty())
    {
        const auto* e = pending.back();
        pending.pop_back();

        if (!writeElement(out, *e, e == &xml ? rootType.toString() : e->getTagName(), seen))
            return withRootType(juce::ValueTree::fromXml(xml));

        const auto before = pending.size();

        for (auto* c : e->getChildIterator())
            if (!c->isTextElement())
                pending.push_back(c);

        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(before), pending.end());
    }

    juce::MemoryInputStream in(out.getData(), out.getDataSize(), false);
    return juce::ValueTree::readFromStream(in);
}

void DeepTree::release(juce::ValueTree& tree)
{
    auto root = std::exchange(tree, juce::ValueTree());

    if (!root.isValid() || root.getParent().isValid() || root.getReferenceCount() != 1)
        return;

    // every node by level, parents before their children; a node held
    // elsewhere (a handle, a listener) keeps the tree as it is
    std::vector<juce::ValueTree> nodes{root};
    std::vector<size_t> levelStart{0, 1};

    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (i == levelStart.back())
            levelStart.push_back(nodes.size());

        const auto parent = nodes[i];

        for (int c = 0; c < parent.getNumChildren(); ++c)
        {
            nodes.push_back(parent.getChild(c));

            // the parent's list and this handle
            if (nodes.back().getReferenceCount() != 2)
                return;
        }
    }

    if (levelStart.back() != nodes.size())
        levelStart.push_back(nodes.size());

    const auto numLevels = static_cast<int>(levelStart.size()) - 1;
    const auto numAt = [&](int level)
    { return levelStart[static_cast<size_t>(level) + 1] - levelStart[static_cast<size_t>(level)]; };

    // Cutting a level costs, for each node of it, its ancestors below the
    // last cut above and its subtree above the next cut below. A band of
    // levels is cut at its thinnest level of the middle half, so each round
    // costs about the band's size and the bands shrink by a quarter at least.
    std::vector<std::pair<int, int>> bands{{0, numLevels}};

    while (!bands.empty())
    {
        const auto [top, end] = bands.back();
        bands.pop_back();
        const auto height = end - top;

        if (height <= shallowDepth)
            continue;

        auto cut = top + height / 2;

        for (auto level = top + height / 4; level <= top + 3 * height / 4; ++level)
            if (numAt(level) < numAt(cut))
                cut = level;

        // the children of each parent from the last, so that none moves
        for (auto p = levelStart[static_cast<size_t>(cut) - 1]; p < levelStart[static_cast<size_t>(cut)]; ++p)
            for (auto c = nodes[p].getNumChildren(); --c >= 0;)
                nodes[p].removeChild(c, nullptr);

        bands.emplace_back(top, cut);
        bands.emplace_back(cut, end);
    }

    root = {};
    nodes.clear();
}

} // namespace runa::valuetree
