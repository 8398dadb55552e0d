/*
 * Applies and reverts one edit of an object property or array element held in a juce::var. The
 * constructor picks the kind of edit from whether the new value is void and captures the old value
 * at once, so an action has to be built before its edit is made. perform() and undo() then change
 * the shared object or array behind the stored var, so other holders of it see the result.
 */
#include "dialogs/UndoableVarAction.h"

namespace runa::multipage
{

UndoableVarAction::UndoableVarAction(const juce::var& object, const juce::Identifier& k, const juce::var& v)
    : type(v.isVoid() ? Type::Remove : Type::Set), target(object), key(k), newValue(v)
{
    if (auto* o = target.getDynamicObject())
        oldValue = o->getProperty(key);
}

UndoableVarAction::UndoableVarAction(const juce::var& array, int i, const juce::var& v)
    : type(v.isVoid() ? Type::RemoveFromArray : Type::Insert), target(array), index(i), newValue(v)
{
    // An index outside the array leaves oldValue void.
    if (const auto* a = target.getArray(); a != nullptr && juce::isPositiveAndBelow(index, a->size()))
        oldValue = (*a)[index];
}

bool UndoableVarAction::perform()
{
    switch (type)
    {
    case Type::Set:
    case Type::Remove:
    {
        auto* o = target.getDynamicObject();

        if (o == nullptr)
            return false;

        if (type == Type::Set)
            o->setProperty(key, newValue);
        else
            o->removeProperty(key);

        return true;
    }
    case Type::Insert:
        if (auto* a = target.getArray())
        {
            // An index equal to the size is a valid insert position, and -1 makes juce::Array
            // append: with 3 elements, index 3 goes to the end and index 7 becomes -1, which lands
            // there too.
            a->insert(juce::isPositiveAndNotGreaterThan(index, a->size()) ? index : -1, newValue);
            return true;
        }
        return false;
    case Type::RemoveFromArray:
        if (auto* a = target.getArray())
            return a->removeAllInstancesOf(oldValue) > 0;
        return false;
    }

    return false;
}

bool UndoableVarAction::undo()
{
    switch (type)
    {
    case Type::Set:
    case Type::Remove:
        // a property absent before the edit comes back holding void
        if (auto* o = target.getDynamicObject())
        {
            o->setProperty(key, oldValue);
            return true;
        }
        return false;
    case Type::Insert:
        if (auto* a = target.getArray())
        {
            a->removeAllInstancesOf(newValue);
            return true;
        }
        return false;
    case Type::RemoveFromArray:
        if (auto* a = target.getArray())
        {
            a->insert(index, oldValue);
            return true;
        }
        return false;
    }

    return false;
}

} // namespace runa::multipage
