/*
 * Checks the defaults and argument helpers of the scripting object base classes through minimal
 * subclasses. They override little more than their names and the answers about their validity, and
 * are built without a processor, so no engine or controller is needed. The tests then ask the
 * base-class methods directly and compare their answers.
 */
#include "scripting/objects/ScriptingObject.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Its two flags feed the validity virtuals, so a test can switch each answer by itself.
struct WrappingObject : public ConstScriptingObject
{
    WrappingObject() : ConstScriptingObject(nullptr, 0) {}

    juce::Identifier objectTypeId() const override { return "Wrapper"; }
    bool wrappedObjectExists() const override { return exists; }
    bool wrappedObjectDeleted() const override { return deleted; }

    bool exists = true;
    bool deleted = false;
};

// Leaves the validity virtuals alone, to show what the base class answers.
struct PlainConstObject : public ConstScriptingObject
{
    PlainConstObject() : ConstScriptingObject(nullptr, 0) {}
    juce::Identifier objectTypeId() const override { return "Plain"; }
};

struct DynamicThing : public DynamicScriptingObject
{
    DynamicThing() : DynamicScriptingObject(nullptr) {}
    juce::Identifier getObjectName() const override { return "Thing"; }
    bool objectDeleted() const override { return false; }
    bool objectExists() const override { return true; }
};

struct OnlyTypeId : public DebugableObjectBase
{
    juce::Identifier objectTypeId() const override { return "OnlyType"; }
};

TEST(ScriptingObject, WithoutProcessor)
{
    PlainConstObject o;
    EXPECT_EQ(o.getScriptProcessor(), nullptr);
    EXPECT_EQ(o.getProcessor(), nullptr);
    EXPECT_TRUE(o.requireSynchronousMode("anything"));
}

TEST(ScriptingObject, ArgumentChecks)
{
    PlainConstObject o;
    EXPECT_TRUE(o.checkArgumentCount("f", 2, 2));
    EXPECT_FALSE(o.checkArgumentCount("f", 1, 2));

    // Two arguments are undefined and the first one's index, 1, is returned.
    const juce::var values[] = {1, juce::var::undefined(), juce::var::undefined()};
    EXPECT_EQ(o.findUndefinedArgument(juce::var::NativeFunctionArgs({}, values, 3)), 1);

    // A void value is not an undefined one, so nothing is found and the answer is -1, as for an
    // empty list.
    const juce::var voidValues[] = {juce::var(), 2};
    EXPECT_EQ(o.findUndefinedArgument(juce::var::NativeFunctionArgs({}, voidValues, 2)), -1);
    EXPECT_EQ(o.findUndefinedArgument(juce::var::NativeFunctionArgs({}, nullptr, 0)), -1);
}

TEST(ScriptingObject, ValidityAndInstanceName)
{
    WrappingObject w;
    EXPECT_TRUE(w.checkValidObject());

    // The object still exists here, so being marked as deleted is enough to fail the check.
    w.deleted = true;
    EXPECT_FALSE(w.checkValidObject());

    w.exists = false;
    EXPECT_FALSE(w.checkValidObject());

    // The defaults of both virtuals fail the check.
    PlainConstObject p;
    EXPECT_FALSE(p.checkValidObject());

    // The instance name falls back to the type name until one is set. The debug name keeps the
    // type name even then.
    EXPECT_EQ(p.instanceId().toString(), "Plain");
    p.setInstanceName("Knob1");
    EXPECT_EQ(p.instanceId().toString(), "Knob1");
    EXPECT_EQ(p.debugNameText(), "Plain");
}

TEST(ScriptingObject, DynamicExistsMethod)
{
    juce::DynamicObject::Ptr thing(new DynamicThing());
    const auto exists = thing->getProperty("exists");
    ASSERT_TRUE(exists.isMethod());

    // NativeFunctionArgs keeps a reference to its this-object, so the value needs a variable that
    // outlives the call.
    const juce::var thingValue(thing.get());
    const juce::var::NativeFunctionArgs onThing(thingValue, nullptr, 0);
    EXPECT_TRUE(static_cast<bool>(exists.getNativeFunction()(onThing)));

    juce::DynamicObject::Ptr other(new juce::DynamicObject());
    const juce::var otherValue(other.get());
    const juce::var::NativeFunctionArgs onOther(otherValue, nullptr, 0);
    // Called on an object of another class, the method answers void and not false.
    EXPECT_TRUE(exists.getNativeFunction()(onOther).isVoid());
}

TEST(DebugableObjectBase, DefaultsOfAnObjectThatOnlyNamesItsType)
{
    auto o = std::make_unique<OnlyTypeId>();
    EXPECT_EQ(o->debugNameText(), "OnlyType");
    EXPECT_EQ(o->debugDataTypeText(), "OnlyType");
    EXPECT_TRUE(o->debugValueText().isEmpty());
    EXPECT_EQ(o->debugKind(), 0);
    // -1 is the default child count, distinct from 0 for an object with an empty list.
    EXPECT_EQ(o->debugChildCount(), -1);
    EXPECT_EQ(o->debugChildAt(0), nullptr);
    EXPECT_TRUE(o->debugLocation().isEmpty());
    EXPECT_TRUE(o->constantValueAt(0).isVoid());

    juce::WeakReference<DebugableObjectBase> weak(o.get());
    EXPECT_EQ(weak.get(), o.get());
    // Destroying the object clears the weak reference, which until then pointed to it.
    o.reset();
    EXPECT_EQ(weak.get(), nullptr);
}

} // namespace
} // namespace runa
