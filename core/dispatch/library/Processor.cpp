/*
 * Turns a module's changes into slot marks, and listener requests into registrations on those same
 * slots. Attributes are spread over groups of 32 slots: the upper bits of an index choose the
 * group, its low five bits the slot. The constructor attaches only after the fixed groups have
 * their sizes, and the destructors detach before the groups go away. Further attribute groups may
 * be added while the manager is already walking the source, so that step takes the manager's write
 * lock.
 */
#include "core/dispatch/library/Processor.h"

#include "core/dispatch/Listener.h"
#include "core/dispatch/library/ProcessorHandler.h"

#include <algorithm>
#include <vector>

namespace runa
{
namespace dispatch
{
namespace library
{

Processor::Processor(ProcessorHandler& handler, SourceOwner* o, const HashedCharPtr& sourceId)
    : Source(handler, o, sourceId), nameAndColour(this, NameAndColourGroup, "namecolour"),
      bypassGroup(this, BypassGroup, "bypassed"), other(this, OtherGroup, "other"),
      attributes(this, AttributeGroup, "attribute")
{
    nameAndColour.setNumSlots(2);
    bypassGroup.setNumSlots(1);
    other.setNumSlots(NumOtherChanges);

    attachToManager();
}

Processor::~Processor()
{
    detachFromManager();
}

void Processor::setAttribute(std::uint16_t index, float /*value*/, DispatchType n)
{
    if (n == DispatchType::dontSendNotification)
        return;

    // Attribute 40 lies in the first extra group at slot 8.
    if (auto* g = getAttributeGroup(index))
        g->sendChangeMessage(static_cast<std::uint8_t>(index & 31), n);
}

void Processor::setBypassed(bool b, DispatchType n)
{
    const std::uint8_t value = b ? 1 : 0;

    // The exchange compares and stores in one step, so of two threads setting the same new value
    // only one sends. The flag is already stored when the message goes out.
    if (bypassed.exchange(value) == value)
        return;

    bypassGroup.sendChangeMessage(0, n);
}

void Processor::setNumAttributes(std::uint16_t n)
{
    if (n < 32)
    {
        // Extra groups made by an earlier, larger call stay in place.
        attributes.setNumSlots(static_cast<std::uint8_t>(n));
        return;
    }

    attributes.setNumSlots(32);

    // For 70 attributes this is 2: the fixed group holds 32, the first extra group 32 and the last
    // 70 & 31 = 6. An exact multiple such as 64 gives the last group 0.
    const int numExtra = n >> 5;

    auto addGroups = [&]()
    {
        // The index passed on continues after the four fixed groups, so getSlotGroup() finds the
        // first extra group at 4.
        while (extraAttributeGroups.size() < numExtra)
            extraAttributeGroups.add(
                new SlotGroup(this, static_cast<std::uint8_t>(extraAttributeGroups.size() + 4), "attribute"));
    };

    // flushes and path changes walk the groups under the manager's read lock
    if (auto* m = getManager())
    {
        const juce::ScopedWriteLock sl(m->getSourceLock());
        addGroups();
    }
    else
    {
        addGroups();
    }

    for (int k = 0; k < numExtra; ++k)
    {
        const bool isLast = k == numExtra - 1;
        extraAttributeGroups[k]->setNumSlots(isLast ? static_cast<std::uint8_t>(n & 31) : std::uint8_t(32));
    }
}

void Processor::setName(const HashedCharPtr& newId)
{
    // The key is replaced before the sync message, so whatever that message triggers reads the new
    // one.
    setId(newId);
    nameAndColour.sendChangeMessage(NameSlot, DispatchType::sendNotificationSync);
}

void Processor::sendColourChange()
{
    nameAndColour.sendChangeMessage(ColourSlot, DispatchType::sendNotificationAsync);
}

void Processor::addBypassListener(Listener& l, DispatchType n)
{
    const std::uint8_t groups[] = {BypassGroup};
    l.addListenerToSlotGroups(*this, groups, 1, n);
}

void Processor::addNameAndColourListener(Listener& l, DispatchType n)
{
    const std::uint8_t groups[] = {NameAndColourGroup};
    l.addListenerToSlotGroups(*this, groups, 1, n);
}

void Processor::removeBypassListener(Listener& l)
{
    l.removeFromSource(*this, DispatchType::sendNotification);
}

void Processor::removeNameAndColourListener(Listener& l)
{
    l.removeFromSource(*this, DispatchType::sendNotification);
}

void Processor::removeAttributeListener(Listener& l, DispatchType n)
{
    l.removeFromSource(*this, n);
}

void Processor::addAttributeListener(Listener& l, const std::uint16_t* indexes, int count, DispatchType n)
{
    if (count <= 0)
        return;

    if (count == 1)
    {
        if (auto* g = getAttributeGroup(indexes[0]))
            l.addListenerToSingleSlot(*this, g->getIndex(), static_cast<std::uint8_t>(indexes[0] & 31), n);

        return;
    }

    // Sorting a copy brings the indexes of one group together and puts duplicates side by side.
    // With 64 attributes, 40, 3, 40, 5 becomes 3, 5, 40, 40, which registers slots 3 and 5 of
    // group 3, then slot 8 of group 4.
    std::vector<std::uint16_t> s(indexes, indexes + count);
    std::sort(s.begin(), s.end());

    // One group has 32 slots and repeats are dropped, so the array cannot overflow.
    std::uint8_t slots[32];
    int numSlots = 0;
    int currentGroup = AttributeGroup;

    // an empty collection is registered too; it delivers nothing
    auto registerCollected = [&]()
    {
        l.addListenerToSlotSet(*this, static_cast<std::uint8_t>(currentGroup), slots, numSlots, n);
        numSlots = 0;
    };

    for (int i = 0; i < count; ++i)
    {
        const int a = s[i];
        const int group = a < 32 ? AttributeGroup : (a >> 5) + 3;

        // The clamp comes before the narrowing cast: index 8128 gives group 257, which would
        // otherwise wrap to 1, the bypass group.
        if (getSlotGroup(static_cast<std::uint8_t>(std::min(group, 255))) == nullptr)
            continue;

        // Collection starts at group 3, so a list with only higher indexes first registers that
        // group with no slots.
        if (group != currentGroup)
        {
            registerCollected();
            currentGroup = group;
        }

        // a repeated index adds its slot once
        const auto slot = static_cast<std::uint8_t>(a & 31);

        if (numSlots == 0 || slots[numSlots - 1] != slot)
            slots[numSlots++] = slot;
    }

    // The loop registers a group only when the next one begins, so the last group is still pending
    // here.
    registerCollected();
}

int Processor::getNumSlotGroups() const
{
    return NumBuiltInGroups + extraAttributeGroups.size();
}

SlotGroup* Processor::getSlotGroup(std::uint8_t index)
{
    switch (index)
    {
    case NameAndColourGroup:
        return &nameAndColour;
    case BypassGroup:
        return &bypassGroup;
    case OtherGroup:
        return &other;
    case AttributeGroup:
        return &attributes;
    default:
        // OwnedArray returns null for an index out of range, so an unknown group comes back as
        // null, which callers must check.
        return extraAttributeGroups[static_cast<int>(index) - NumBuiltInGroups];
    }
}

SlotGroup* Processor::getAttributeGroup(std::uint16_t attributeIndex)
{
    if (attributeIndex < 32)
        return &attributes;

    // Attributes 32 to 63 give 0, the first extra group; a group not yet made gives null.
    return extraAttributeGroups[(attributeIndex >> 5) - 1];
}

//==============================================================================
Modulator::Modulator(ProcessorHandler& handler, SourceOwner* o, const HashedCharPtr& sourceId)
    : Processor(handler, o, sourceId), intensity(this, 0, "intensity"), otherMod(this, 1, "othermod")
{
    intensity.setNumSlots(1);
    otherMod.setNumSlots(4);
}

Modulator::~Modulator()
{
    // Detaching here ends the manager's access before this class's own groups are destroyed; the
    // base destructor's call then finds nothing attached.
    detachFromManager();
}

} // namespace library
} // namespace dispatch
} // namespace runa
