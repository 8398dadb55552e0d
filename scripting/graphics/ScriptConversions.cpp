#include "scripting/graphics/ScriptConversions.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/MemoryBlockText.h"
#include "scripting/graphics/PathObject.h"

namespace runa
{

float ScriptConversions::cleanFloat(float v)
{
    FloatSanitizers::sanitizeFloatNumber(v);
    return v;
}

float ScriptConversions::cleanFloat(const juce::var& v)
{
    return cleanFloat(static_cast<float>(static_cast<double>(v)));
}

juce::uint32 ScriptConversions::colourFromVar(const juce::var& v)
{
    if (v.isInt() || v.isInt64())
        return static_cast<juce::uint32>(static_cast<juce::int64>(v));

    if (v.isString())
    {
        const auto s = v.toString().trim();

        if (s.startsWith("0x"))
            return static_cast<juce::uint32>(s.substring(2).getHexValue64());

        return static_cast<juce::uint32>(s.getLargeIntValue());
    }

    return 0;
}

juce::Rectangle<float> ScriptConversions::rectangleFromVar(const juce::var& v, juce::Result* r)
{
    if (auto* a = v.getArray())
    {
        if (a->size() == 4)
        {
            if (r != nullptr)
                *r = juce::Result::ok();

            return {cleanFloat(a->getReference(0)), cleanFloat(a->getReference(1)), cleanFloat(a->getReference(2)),
                    cleanFloat(a->getReference(3))};
        }

        if (r != nullptr)
            *r = juce::Result::fail("Rectangle array needs 4 elements");

        return {};
    }

    if (r != nullptr)
        *r = juce::Result::fail("Rectangle data is not an array");

    return {};
}

juce::Rectangle<int> ScriptConversions::intRectangleFromVar(const juce::var& v, juce::Result* r)
{
    if (auto* a = v.getArray())
    {
        if (a->size() == 4)
        {
            if (r != nullptr)
                *r = juce::Result::ok();

            return {static_cast<int>(a->getReference(0)), static_cast<int>(a->getReference(1)),
                    static_cast<int>(a->getReference(2)), static_cast<int>(a->getReference(3))};
        }

        if (r != nullptr)
            *r = juce::Result::fail("Rectangle array needs 4 elements");

        return {};
    }

    if (r != nullptr)
        *r = juce::Result::fail("Rectangle data is not an array");

    return {};
}

juce::Point<float> ScriptConversions::pointFromVar(const juce::var& v, juce::Result* r)
{
    if (auto* a = v.getArray())
    {
        if (a->size() == 2)
        {
            if (r != nullptr)
                *r = juce::Result::ok();

            return {cleanFloat(a->getReference(0)), cleanFloat(a->getReference(1))};
        }

        if (r != nullptr)
            *r = juce::Result::fail("Point array needs 2 elements");

        return {};
    }

    if (r != nullptr)
        *r = juce::Result::fail("Point is not an array");

    return {};
}

float ScriptConversions::elementAsFloat(const juce::var& v, int index)
{
    if (auto* a = v.getArray())
        if (juce::isPositiveAndBelow(index, a->size()))
            return static_cast<float>(static_cast<double>(a->getReference(index)));

    return 0.0f;
}

juce::Justification ScriptConversions::justificationFromVar(const juce::var& v, juce::Result* r)
{
    struct Entry
    {
        const char* name;
        int flags;
    };

    static const Entry entries[] = {{"left", 1},           {"right", 2},       {"top", 8},
                                    {"bottom", 16},        {"centred", 36},    {"centredTop", 12},
                                    {"centredBottom", 20}, {"topLeft", 9},     {"topRight", 10},
                                    {"bottomLeft", 17},    {"bottomRight", 18}};

    const auto name = v.toString();

    for (const auto& e : entries)
        if (name == e.name)
        {
            if (r != nullptr)
                *r = juce::Result::ok();

            return juce::Justification(e.flags);
        }

    if (r != nullptr)
        *r = juce::Result::fail("Justification not found: " + name);

    return juce::Justification(36);
}

juce::PathStrokeType ScriptConversions::strokeTypeFromVar(const juce::var& v)
{
    if (auto* o = v.getDynamicObject())
    {
        static const juce::StringArray joints{"mitered", "curved", "beveled"};
        static const juce::StringArray caps{"butt", "square", "rounded"};

        const auto thickness = cleanFloat(o->getProperty("Thickness"));
        const int joint = joints.indexOf(o->getProperty("JointStyle").toString());
        const int cap = caps.indexOf(o->getProperty("EndCapStyle").toString());

        return juce::PathStrokeType(
            thickness, joint < 0 ? juce::PathStrokeType::mitered : static_cast<juce::PathStrokeType::JointStyle>(joint),
            cap < 0 ? juce::PathStrokeType::butt : static_cast<juce::PathStrokeType::EndCapStyle>(cap));
    }

    return juce::PathStrokeType(cleanFloat(v));
}

bool ScriptConversions::pathFromVar(juce::Path& p, const juce::var& v)
{
    if (v.isString())
    {
        juce::MemoryBlock mb;

        // the checked reader: a broken count never asks for a huge block
        if (!MemoryBlockText::decode(v.toString(), mb))
            return false;

        p.clear();
        p.loadPathFromData(mb.getData(), mb.getSize());
        return true;
    }

    if (auto* a = v.getArray())
    {
        juce::MemoryBlock mb(static_cast<size_t>(a->size()));
        auto* bytes = static_cast<juce::uint8*>(mb.getData());

        for (int i = 0; i < a->size(); ++i)
            bytes[i] = static_cast<juce::uint8>(static_cast<int>(a->getReference(i)));

        p.clear();
        p.loadPathFromData(mb.getData(), mb.getSize());
        return true;
    }

    if (auto* po = dynamic_cast<ScriptingObjects::PathObject*>(v.getObject()))
    {
        p = po->getPath();
        return true;
    }

    return false;
}

juce::var ScriptConversions::rectangleToVar(juce::Rectangle<float> area)
{
    juce::Array<juce::var> a;
    a.add(area.getX(), area.getY(), area.getWidth(), area.getHeight());
    return a;
}

} // namespace runa
