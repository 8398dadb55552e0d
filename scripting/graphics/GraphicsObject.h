#pragma once

#include "scripting/api/ScriptingObjects.h"
#include "scripting/graphics/DrawActions.h"

namespace runa
{

/** The Graphics object a paint routine draws on: each call records one
    action into the object's handler. */
class ScriptingObjects::GraphicsObject : public ConstScriptingObject
{
public:
    GraphicsObject(ProcessorWithScriptingContent* p, ConstScriptingObject* parent);
    ~GraphicsObject() override;

    juce::Identifier objectTypeId() const override { return "Graphics"; }
    bool wrappedObjectExists() const override { return true; }

    DrawActions::Handler& getDrawHandler() noexcept { return drawActionHandler; }

    void fillAll(juce::Colour c);

private:
    DrawActions::Handler drawActionHandler;
    ConstScriptingObject* parent;
};

} // namespace runa
