/*
 * Narrows a factory's full type list to what a user may pick and maps between menu ids, list
 * positions and type ids. Menus, counts and menu id lookups go through getAllowedTypes(), which
 * puts each entry to isTypeAllowed(). Menu ids stand for positions in that allowed list, so an id
 * has to be resolved under the same constrainer that was in place when the menu was built.
 */
#include "modules/core/FactoryType.h"

#include "modules/core/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace runa
{

FactoryType::FactoryType(Processor* ownerProcessor) : owner(ownerProcessor) {}

FactoryType::~FactoryType()
{
    constrainer = nullptr;
    ownedConstrainer.reset();
    owner = nullptr;
}

int FactoryType::addToPopupMenu(juce::PopupMenu& m, int startId)
{
    auto entries = getAllowedTypes();

    // Positions are stored before sorting, so ids follow the list order and not the menu order:
    // with startId 1, the list Sine, Noise shows as Noise with id 2, then Sine with id 1.
    for (int i = 0; i < entries.size(); ++i)
        entries.getReference(i).index = i;

    std::stable_sort(entries.begin(), entries.end(),
                     [](const TypeEntry& a, const TypeEntry& b) { return a.name.compareNatural(b.name, false) < 0; });

    for (const auto& e : entries)
        m.addItem(startId + e.index, e.name, true, false);

    return startId + entries.size();
}

int FactoryType::getTypeIndex(const juce::Identifier& type) const
{
    const auto& list = getTypeList();

    for (int i = 0; i < list.size(); ++i)
        if (list.getReference(i).type == type)
            return i;

    return -1;
}

int FactoryType::getNumTypes() const
{
    return getAllowedTypes().size();
}

bool FactoryType::isTypeAllowed(const juce::Identifier& type) const
{
    isCheckingType = true;

    if (constrainer != nullptr && !constrainer->allowType(type))
        return false;

    const auto& list = getTypeList();

    for (const auto& e : list)
        if (e.type == type)
            return true;

    return false;
}

juce::Array<FactoryType::TypeEntry> FactoryType::getAllowedTypes() const
{
    const auto all = getTypeList();
    juce::Array<TypeEntry> allowed;

    for (const auto& e : all)
    {
        if (isTypeAllowed(e.type))
            allowed.add(e);

        isCheckingType = false;
    }

    return allowed;
}

void FactoryType::setConstrainer(Constrainer* c, bool ownedByFactory)
{
    constrainer = c;

    // Resetting to the pointer already held would delete the constrainer that was just put in use.
    if (ownedByFactory && c != ownedConstrainer.get())
        ownedConstrainer.reset(c);
}

Processor* FactoryType::createProcessor(const juce::Identifier& type, const juce::String& id)
{
    return createProcessor(getTypeIndex(type), id);
}

FactoryType::Constrainer* FactoryType::getConstrainer() const noexcept
{
    return ownedConstrainer != nullptr ? ownedConstrainer.get() : constrainer;
}

juce::Identifier FactoryType::getTypeNameForMenuId(int menuId) const
{
    const auto allowed = getAllowedTypes();
    // Fits menus built with startId 1: id 1 is position 0, while 0, the result of a dismissed
    // menu, becomes -1 and gives the empty result.
    const int index = menuId - 1;

    return juce::isPositiveAndBelow(index, allowed.size()) ? allowed.getReference(index).type : juce::Identifier();
}

juce::String FactoryType::getDisplayNameForMenuId(int menuId) const
{
    const auto allowed = getAllowedTypes();
    const int index = menuId - 1;

    return juce::isPositiveAndBelow(index, allowed.size()) ? allowed.getReference(index).name : juce::String();
}

Processor* FactoryType::getOwnerProcessor() const
{
    return owner.get();
}

} // namespace runa
