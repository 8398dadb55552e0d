#pragma once

// Small modules for the tests of the module tree: a plain module with float
// attributes, a chain with a list handler and a factory of test types, and a
// fixture that owns the main controller and drives the message loop.

#include "frontend/LockFreeDispatcher.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/ModuleChangeScheduler.h"
#include "modules/core/Chain.h"
#include "modules/core/Processor.h"
#include "tests/core/threads/MessageLoopHelpers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace runa
{
namespace test
{

/** A module with numAttributes float attributes "P0", "P1", ... (default
    0.5 each) saved as properties of the same names. */
class TestProcessor : public Processor
{
public:
    static juce::Identifier getClassType() { return "TestProcessor"; }

    TestProcessor(MainController* mc, const juce::String& id, int numAttributes = 3,
                  const juce::Identifier& typeId = getClassType())
        : Processor(mc, id, 1), type(typeId)
    {
        for (int i = 0; i < numAttributes; ++i)
        {
            parameterNames.add(juce::Identifier("P" + juce::String(i)));
            values.push_back(0.5f);
        }

        updateParameterSlots();
        ++numAlive;
    }

    ~TestProcessor() override { --numAlive; }

    /** Test processors currently constructed. */
    static inline std::atomic<int> numAlive{0};

    juce::Identifier getType() const override { return type; }
    juce::String getDescription() const override { return "a test module"; }

    float getAttribute(int index) const override
    {
        return juce::isPositiveAndBelow(index, static_cast<int>(values.size())) ? values[static_cast<size_t>(index)]
                                                                                : 0.0f;
    }

    float getDefaultAttribute(int index) const override { return 0.5f; }

    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        ++numApplied;

        if (juce::isPositiveAndBelow(index, static_cast<int>(values.size())))
            values[static_cast<size_t>(index)] = value;
    }

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }
    int getNumChildren() const override { return 0; }

    juce::ValueTree saveToValueTree() const override
    {
        auto v = Processor::saveToValueTree();

        for (int i = 0; i < getNumParameters(); ++i)
            v.setProperty(getParameterId(i), getAttribute(i), nullptr);

        return v;
    }

    void loadFromValueTree(const juce::ValueTree& v) override
    {
        Processor::loadFromValueTree(v);

        for (int i = 0; i < getNumParameters(); ++i)
            setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), getDefaultAttribute(i))),
                         dispatch::DispatchType::dontSendNotification);
    }

    /** Registers an optional description per attribute. */
    void addDescription(const juce::String& d) { parameterDescriptions.add(d); }

    /** Registers a further editor state flag and returns its index. */
    int addEditorState(const juce::Identifier& state)
    {
        editorStateIdentifiers.add(state);
        return editorStateIdentifiers.size() - 1;
    }

    void setAllDisplayValues(float v) { setDisplayValues({v, v, v, v}); }

    int numApplied = 0;

private:
    const juce::Identifier type;
    std::vector<float> values;
};

class TestChain;

/** Lists the given types and creates TestProcessor or TestChain modules:
    a type whose text contains "Chain" becomes a TestChain. */
class TestFactoryType : public FactoryType
{
public:
    TestFactoryType(Processor* owner, const juce::Array<TypeEntry>& entries) : FactoryType(owner), types(entries) {}

    using FactoryType::createProcessor;

    static juce::Array<TypeEntry> getDefaultTypes()
    {
        juce::Array<TypeEntry> entries;
        entries.add({TestProcessor::getClassType(), "Test Processor"});
        entries.add({"TestChain", "Test Chain"});
        return entries;
    }

    Processor* createProcessor(int typeIndex, const juce::String& id) override;

    const juce::Array<TypeEntry>& getTypeList() const override { return types; }

    int numCreated = 0;

private:
    juce::Array<TypeEntry> types;
};

/** A chain with an optional number of fixed internal chains (of the given
    type) before its dynamic children. */
class TestChain : public Processor, public Chain
{
public:
    /** A list of modules; changes of a live chain take the iterator lock and
        then the audio lock, with the dispatch root suspended. */
    class ListHandler : public Chain::Handler
    {
    public:
        explicit ListHandler(TestChain& c) : chain(c) {}

        void add(Processor* newProcessor, Processor* sibling) override
        {
            if (maxProcessors >= 0 && processors.size() >= maxProcessors)
                return;

            {
                auto* mc = chain.getMainController();
                const bool live = chain.isLive();
                MainController::ScopedDispatchSuspension s(
                    *mc, MainController::ScopedDispatchSuspension::Reason::ProcessorChange);
                LockHelpers::SafeLock l3(mc, LockHelpers::Type::IteratorLock, live);
                LockHelpers::SafeLock l4(mc, LockHelpers::Type::AudioLock, live);

                processors.insert(sibling != nullptr ? processors.indexOf(sibling) : -1, newProcessor);
                newProcessor->setParentProcessor(&chain);
                newProcessor->setLive(live);

                if (auto* f = chain.getFactoryType())
                    newProcessor->setConstrainerForFixedChains(f->getConstrainer());
            }

            notifyListeners(Listener::ProcessorAdded, newProcessor);
        }

        void remove(Processor* p, bool deleteProcessor) override
        {
            if (!processors.contains(p))
                return;

            notifyListeners(Listener::ProcessorDeleted, p);

            {
                auto* mc = chain.getMainController();
                const bool live = chain.isLive();
                MainController::ScopedDispatchSuspension s(
                    *mc, MainController::ScopedDispatchSuspension::Reason::ProcessorChange);
                LockHelpers::SafeLock l3(mc, LockHelpers::Type::IteratorLock, live);
                LockHelpers::SafeLock l4(mc, LockHelpers::Type::AudioLock, live);
                processors.removeFirstMatchingValue(p);
                p->setLive(false);
            }

            if (deleteProcessor)
                chain.getMainController()->getModuleChangeScheduler().scheduleRemove(p);
        }

        /** A full handler refuses further modules; -1: no limit. */
        int maxProcessors = -1;

        Processor* getProcessor(int index) override { return processors[index]; }
        const Processor* getProcessor(int index) const override { return processors[index]; }
        int getNumProcessors() const override { return processors.size(); }

        void clear() override
        {
            notifyListeners(Listener::Cleared, nullptr);

            while (!processors.isEmpty())
                remove(processors.getFirst(), true);
        }

    private:
        TestChain& chain;
        juce::Array<Processor*> processors;
    };

    TestChain(MainController* mc, const juce::String& id, int numFixedChains = 0,
              const juce::Identifier& fixedChainType = "TestChain", const juce::Identifier& typeId = "TestChain")
        : Processor(mc, id, 1), handler(*this), type(typeId)
    {
        factory = std::make_unique<TestFactoryType>(this, TestFactoryType::getDefaultTypes());

        for (int i = 0; i < numFixedChains; ++i)
        {
            fixedChains.push_back(
                std::make_unique<TestChain>(mc, id + " Fixed" + juce::String(i), 0, "TestChain", fixedChainType));
            fixedChains.back()->setParentProcessor(this);
        }

        parameterNames.add("Gain");
        updateParameterSlots();
    }

    ~TestChain() override { handler.clearAsync(this); }

    using Processor::getParentProcessor;

    Processor* getParentProcessor() override { return this; }
    const Processor* getParentProcessor() const override { return this; }

    Chain::Handler* getHandler() override { return &handler; }
    const Chain::Handler* getHandler() const override { return &handler; }

    void setFactoryType(FactoryType* newFactory) override { factory.reset(newFactory); }
    FactoryType* getFactoryType() const override { return factory.get(); }

    juce::Identifier getType() const override { return type; }
    juce::String getDescription() const override { return "a test chain"; }

    float getAttribute(int index) const override { return index == 0 ? gain : 0.0f; }

    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        if (index == 0)
            gain = value;
    }

    int getNumFixedChains() const override { return static_cast<int>(fixedChains.size()); }

    Processor* getChild(int index) override
    {
        if (index < 0)
            return nullptr;

        if (index < getNumFixedChains())
            return fixedChains[static_cast<size_t>(index)].get();

        return handler.getProcessor(index - getNumFixedChains());
    }

    const Processor* getChild(int index) const override { return const_cast<TestChain*>(this)->getChild(index); }

    int getNumChildren() const override { return getNumFixedChains() + handler.getNumProcessors(); }

    juce::ValueTree saveToValueTree() const override
    {
        auto v = Processor::saveToValueTree();
        v.setProperty("Gain", gain, nullptr);
        return v;
    }

    void loadFromValueTree(const juce::ValueTree& v) override
    {
        Processor::loadFromValueTree(v);
        setAttribute(0, static_cast<float>(v.getProperty("Gain", 1.0f)), dispatch::DispatchType::dontSendNotification);
    }

    TestChain* getFixedChain(int index) { return fixedChains[static_cast<size_t>(index)].get(); }

    TestFactoryType& getTestFactory() { return *dynamic_cast<TestFactoryType*>(factory.get()); }

    /** Adds a new module of a listed type at the end; null for other types. */
    Processor* addNew(const juce::Identifier& t, const juce::String& id)
    {
        auto* p = factory->createProcessor(t, id);

        if (p != nullptr)
            handler.add(p, nullptr);

        return p;
    }

private:
    ListHandler handler;
    const juce::Identifier type;
    std::unique_ptr<FactoryType> factory;
    std::vector<std::unique_ptr<TestChain>> fixedChains;
    float gain = 1.0f;
};

inline Processor* TestFactoryType::createProcessor(int typeIndex, const juce::String& id)
{
    if (!juce::isPositiveAndBelow(typeIndex, types.size()))
        return nullptr;

    auto* owner = getOwnerProcessor();

    if (owner == nullptr)
        return nullptr;

    ++numCreated;

    const auto t = types.getReference(typeIndex).type;

    if (t.toString().contains("Chain"))
        return new TestChain(owner->getMainController(), id, 0, "TestChain", t);

    return new TestProcessor(owner->getMainController(), id, 3, t);
}

/** Owns a main controller for the test; modules made with the fixture are
    destroyed before it, and deferred deletions are flushed at the end. */
class ModuleTest : public ::testing::Test
{
protected:
    /** Runs the message loop until cond() holds, at most timeoutMs. */
    static bool runUntil(const std::function<bool()>& cond, int timeoutMs = 10000)
    {
        return runMessageLoopUntil(cond, timeoutMs);
    }

    /** Runs the message loop for a while (for checks that nothing arrives). */
    static void runFor(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    /** Runs the message loop until the controller's deferred jobs are done. */
    bool flushDeferredJobs()
    {
        return runUntil([this] { return mc->getLockFreeDispatcher().getNumPendingJobs() == 0; });
    }

    void TearDown() override
    {
        modules.clear();
        flushDeferredJobs();
    }

    /** A module owned by the fixture. */
    template <typename T, typename... Args>
    T* make(Args&&... args)
    {
        auto p = std::make_unique<T>(mc.get(), std::forward<Args>(args)...);
        auto* raw = p.get();
        modules.push_back(std::move(p));
        return raw;
    }

    std::unique_ptr<MainController> mc = std::make_unique<MainController>();
    std::vector<std::unique_ptr<Processor>> modules;
};

} // namespace test
} // namespace runa
