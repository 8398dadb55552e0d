#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** A DSP factory compiled into the module: it registers its modules once,
    before a handler lists it. */
class StaticDspFactory : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<StaticDspFactory>;

    ~StaticDspFactory() override;

    virtual juce::Identifier getId() const = 0;

    /** The factory's own registration step. */
    virtual void registerModules() = 0;
};

/** The framework's built-in static DSP factory. */
class RunaCoreDspFactory : public StaticDspFactory
{
public:
    juce::Identifier getId() const override { return "core"; }

    void registerModules() override { modulesRegistered = true; }

    bool areModulesRegistered() const noexcept { return modulesRegistered; }

private:
    bool modulesRegistered = false;
};

/** DSP factories by name. */
class DspFactory
{
public:
    /** The list of static factories, kept reference counted. */
    class Handler
    {
    public:
        Handler();
        ~Handler();

        /** Appends the factory; a null pointer is ignored. */
        void addStaticFactory(StaticDspFactory::Ptr factory);

        int getNumStaticFactories() const noexcept { return staticFactories.size(); }
        StaticDspFactory* getStaticFactory(int index) const noexcept { return staticFactories[index].get(); }

    private:
        juce::ReferenceCountedArray<StaticDspFactory> staticFactories;

        JUCE_DECLARE_NON_COPYABLE(Handler)
    };
};

} // namespace runa
