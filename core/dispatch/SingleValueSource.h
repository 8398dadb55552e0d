#pragma once

#include "core/dispatch/Listener.h"
#include "core/dispatch/Source.h"

#include <functional>

namespace runa
{
namespace dispatch
{

/** A source that stores one value with an index and has one slot group
    "value" with one slot. Its owner sets the value and marks slot 0. */
template <typename T>
class SingleValueSource : public Source
{
public:
    /** Calls a function with the source's index and value on every delivery. */
    class Listener : public dispatch::Listener
    {
    public:
        using Function = std::function<void(int, T)>;

        Listener(RootObject& root, ListenerOwner& owner, const Function& func)
            : dispatch::Listener(root, owner), f(func)
        {
        }

        ~Listener() override { removeAllConnections(); }

        void slotChanged(const EventData& e) override
        {
            if (auto* s = dynamic_cast<SingleValueSource*>(e.source))
                f(s->getIndex(), s->getValue());
        }

    private:
        Function f;
    };

    SingleValueSource(SourceManager& manager, SourceOwner* owner, const HashedCharPtr& id, int indexToUse = 0)
        : Source(manager, owner, id), valueGroup(this, 0, "value"), index(indexToUse)
    {
        valueGroup.setNumSlots(1);
        attachToManager();
    }

    ~SingleValueSource() override { detachFromManager(); }

    int getNumSlotGroups() const override { return 1; }
    SlotGroup* getSlotGroup(std::uint8_t i) override { return i == 0 ? &valueGroup : nullptr; }

    /** Stores the value and marks slot 0 with n. */
    void setValue(T newValue, DispatchType n)
    {
        value = newValue;

        if (n != DispatchType::dontSendNotification)
            valueGroup.sendChangeMessage(0, n);
    }

    T getValue() const noexcept { return value; }

    /** The address of the stored value. */
    T* getValuePointer() noexcept { return &value; }

    int getIndex() const noexcept { return index; }

    SlotGroup& getValueGroup() noexcept { return valueGroup; }

private:
    SlotGroup valueGroup;
    T value{};
    const int index;
};

} // namespace dispatch
} // namespace runa
