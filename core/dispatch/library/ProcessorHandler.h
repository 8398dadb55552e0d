#pragma once

#include "core/dispatch/Listener.h"
#include "core/dispatch/SourceManager.h"

#include <cstdint>
#include <functional>

namespace runa
{
namespace dispatch
{
namespace library
{

class Processor;

/** The "modules" source manager: every module's dispatch source belongs to
    it. Its listener classes turn the raw dispatch events into plain calls. */
class ProcessorHandler : public SourceManager, public ListenerOwner
{
public:
    /** Called with the module's source and its bypass flag. */
    class BypassListener : public Listener
    {
    public:
        using Function = std::function<void(Processor*, bool)>;

        BypassListener(RootObject& root, ListenerOwner& owner, const Function& f);
        ~BypassListener() override;

        void slotChanged(const EventData& e) override;

    private:
        Function f;
    };

    /** Called once per changed attribute, in ascending order. */
    class AttributeListener : public Listener
    {
    public:
        using Function = std::function<void(Processor*, std::uint16_t)>;

        AttributeListener(RootObject& root, ListenerOwner& owner, const Function& f);
        ~AttributeListener() override;

        void slotChanged(const EventData& e) override;

    private:
        Function f;
    };

    /** Called with the module's source when its name or colour changed. */
    class NameAndColourListener : public Listener
    {
    public:
        using Function = std::function<void(Processor*)>;

        NameAndColourListener(RootObject& root, ListenerOwner& owner, const Function& f);
        ~NameAndColourListener() override;

        void slotChanged(const EventData& e) override;

    private:
        Function f;
    };

    /** Called for the module's other change messages (slot group 2); with a
        slot filter other than 0 only for events of that slot. */
    class OtherChangeListener : public Listener
    {
    public:
        using Function = std::function<void(Processor*)>;

        OtherChangeListener(RootObject& root, ListenerOwner& owner, const Function& f, std::uint8_t slotFilter = 0);
        ~OtherChangeListener() override;

        void slotChanged(const EventData& e) override;

    private:
        Function f;
        const std::uint8_t slotFilter;
    };

    explicit ProcessorHandler(RootObject& root);
    ~ProcessorHandler() override;
};

} // namespace library
} // namespace dispatch
} // namespace runa
