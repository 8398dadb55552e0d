#pragma once

#include "core/threads/ReadWriteSpinLock.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>

namespace runa
{
class MainController;
}

namespace weavenet
{
namespace routing
{

/** The per-controller registry of global cables: named slots that carry one
    control value (0..1) from any sender to every registered target. Created
    on first use and shared by reference counting; the controller keeps one
    reference. */
class GlobalRoutingManager : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<GlobalRoutingManager>;

    /** Something a viewer can show as the target of a slot. */
    class SelectableTargetBase
    {
    public:
        virtual ~SelectableTargetBase();

        /** Reveals the target in an editor. */
        virtual void selectCallback() = 0;

        virtual juce::String getTargetId() const = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(SelectableTargetBase)
    };

    /** Receives the values of the cables it was added to. */
    class CableTargetBase : public SelectableTargetBase
    {
    public:
        /** A new value, 0..1. */
        virtual void sendValue(double normalisedValue) = 0;

        virtual juce::Path getTargetIcon() const = 0;
    };

    /** A named slot of the registry. */
    class SlotBase : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<SlotBase>;

        enum class SlotType : int
        {
            Cable = 0,
            Signal = 1
        };

        SlotBase(const juce::String& slotId, SlotType slotType) : id(slotId), type(slotType) {}
        ~SlotBase() override;

        const juce::String id;
        const SlotType type;
        mutable runa::ReadWriteSpinLock lock;
    };

    /** One control value with its targets, in order of addition. */
    class Cable : public SlotBase
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Cable>;

        explicit Cable(const juce::String& cableId) : SlotBase(cableId, SlotType::Cable) {}
        ~Cable() override;

        /** Adds the target once (under the write lock) and sends it the
            current value. */
        void addTarget(CableTargetBase* t);
        void removeTarget(CableTargetBase* t);
        bool containsTarget(CableTargetBase* t) const;

        /** Clamps the value to 0..1, keeps it and passes it to every target
            but the source (which may be null). */
        void sendValue(CableTargetBase* source, double value);

        double getValue() const noexcept { return lastValue.load(); }

        int getNumTargets() const;

    private:
        std::atomic<double> lastValue{0.0};
        juce::Array<juce::WeakReference<SelectableTargetBase>> targets;
    };

    GlobalRoutingManager();
    ~GlobalRoutingManager() override;

    /** The controller's manager, created on the first call (null without a
        controller). */
    static Ptr getOrCreate(runa::MainController* mc);

    /** The slot of that type and id, created when missing. Only cables are
        built here; a signal request gives null. */
    SlotBase::Ptr getSlotBase(const juce::String& id, SlotBase::SlotType type);

    /** The ids of all slots of the type, in order of creation. */
    juce::StringArray getIdList(SlotBase::SlotType type) const;

private:
    juce::CriticalSection slotLock;
    juce::ReferenceCountedArray<SlotBase> cables;

    JUCE_DECLARE_WEAK_REFERENCEABLE(GlobalRoutingManager)
};

} // namespace routing
} // namespace weavenet
