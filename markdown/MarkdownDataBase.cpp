#include "markdown/MarkdownDataBase.h"

#include <algorithm>

namespace runa
{

bool MarkdownDataBase::Item::callRecursive(const std::function<bool(const Item&)>& f) const
{
    if (f(*this))
        return true;

    for (const auto& c : children)
        if (c.callRecursive(f))
            return true;

    return false;
}

void MarkdownDataBase::Item::addToList(std::vector<Item>& list) const
{
    list.push_back(*this);

    for (const auto& c : children)
        c.addToList(list);
}

const std::vector<MarkdownDataBase::Item>& MarkdownDataBase::getFlatItemList()
{
    if (flatList.empty())
        rootItem.addToList(flatList);

    return flatList;
}

MarkdownDataBase::NeighbourLinks MarkdownDataBase::getNeighbourLinks(const MarkdownLink& current)
{
    NeighbourLinks links;
    links.current = current;

    // a page's headlines share its path: the next page is past all of them
    const auto samePage = [&](const Item& i) { return i.url.getUrl() == current.getUrl(); };
    const auto& list = getFlatItemList();
    auto it = std::find_if(list.begin(), list.end(), samePage);

    while (it != list.end() && samePage(*it))
        ++it;

    if (it != list.end())
    {
        links.next = it->url;
        links.nextTitle = it->tocString;
    }

    return links;
}

MarkdownLink MarkdownDataBase::findLink(const juce::String& text) const
{
    MarkdownLink l({}, text);

    if (l.getType() != MarkdownLink::UnresolvedFileOrFolder)
        return l;

    const auto s = l.toString(MarkdownLink::Format::PathAndAnchor);

    rootItem.callRecursive(
        [&](const Item& i)
        {
            if (i.url.toString(MarkdownLink::Format::PathAndAnchor) != s)
                return false;

            l = i.url;
            return true;
        });

    return l;
}

} // namespace runa
