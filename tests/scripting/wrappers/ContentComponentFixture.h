/*
 * Gives tests a script processor whose interface is shown by a real content component. A test
 * compiles first, then opens the content, and can then look up widgets, evaluate expressions and
 * take snapshots. The fixture owns one content component at a time, and widget() and snapshot()
 * need it to be open.
 */
#pragma once

// A script processor with an interface shown by a ScriptContentComponent,
// and helpers to compile it, pump the message loop and read pixels.

#include "scripting/wrappers/ScriptContentComponent.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <functional>
#include <memory>

namespace runa
{
namespace test
{

class ContentComponentTest : public ScriptModuleTest
{
protected:
    using ScriptComponent = ScriptingApi::Content::ScriptComponent;

    // Deletes the content component while the processor it was built on is still held by the base
    // fixture.
    ~ContentComponentTest() override { contentComponent = nullptr; }

    ScriptingApi::Content& content() { return *processor->getScriptingContent(); }
    ScriptComponent* component(const char* name) { return content().getComponentWithName(name); }

    /** Compiles onInit and waits until the content component has rebuilt. */
    void compileOk(const juce::String& onInit)
    {
        // A failed assertion leaves this function but not the calling test, which goes on with
        // whatever was compiled.
        const auto r = compile(onInit);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage() << "\n" << onInit;
        runMessageLoop(20);
    }

    template <typename ContentComponentType = ScriptContentComponent>
    ContentComponentType& open(int w = 600, int h = 400)
    {
        auto* c = new ContentComponentType(processor);
        // Deletes the component of an earlier open(), so references to it or its widgets end here.
        contentComponent.reset(c);
        c->setSize(w, h);
        return *c;
    }

    juce::Component* widget(const char* name) const
    {
        auto* sc = processor->getScriptingContent()->getComponentWithName(name);
        return sc != nullptr ? contentComponent->widgetOf(sc) : nullptr;
    }

    juce::var evalVar(const juce::String& expression)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->evaluateExpression(expression);
    }

    void waitFor(const std::function<bool()>& condition, int rounds = 100)
    {
        // The condition is tested before each round, so nothing is pumped if it already holds.
        // Running out of rounds isn't reported; the caller has to check.
        for (int i = 0; i < rounds && !condition(); ++i)
            runMessageLoop(10);
    }

    juce::Image snapshot() const
    {
        return contentComponent->createComponentSnapshot(contentComponent->getLocalBounds(), true, 1.0f);
    }

    std::unique_ptr<ScriptContentComponent> contentComponent;
};

} // namespace test
} // namespace runa
