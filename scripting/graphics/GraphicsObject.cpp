#include "scripting/graphics/GraphicsObject.h"

namespace runa
{

namespace graphics_object_cpp
{

class FillAll : public DrawActions::ActionBase
{
public:
    explicit FillAll(juce::Colour c) : colour(c) {}
    void perform(juce::Graphics& g) override { g.fillAll(colour); }
    dispatch::HashedCharPtr getActionId() const override { return "fillAll"; }

private:
    const juce::Colour colour;
};

juce::var fillAll(ApiClass* o, juce::var c)
{
    static_cast<ScriptingObjects::GraphicsObject*>(o)->fillAll(
        juce::Colour(static_cast<juce::uint32>(static_cast<juce::int64>(c))));
    return {};
}

} // namespace graphics_object_cpp

ScriptingObjects::GraphicsObject::GraphicsObject(ProcessorWithScriptingContent* p, ConstScriptingObject* parentObject)
    : ConstScriptingObject(p, 0), parent(parentObject)
{
    addFunction("fillAll", graphics_object_cpp::fillAll);
}

ScriptingObjects::GraphicsObject::~GraphicsObject() = default;

void ScriptingObjects::GraphicsObject::fillAll(juce::Colour c)
{
    drawActionHandler.addDrawAction(new graphics_object_cpp::FillAll(c));
}

} // namespace runa
