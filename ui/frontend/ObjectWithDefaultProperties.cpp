/*
 * Moves a list of values into and out of a dynamic object, where a property equal to its default
 * is left out and a missing one reads back as its default. The position in the defaults ties
 * everything together: index i names the property, its default and the value at i in the value
 * list. Both lists must therefore keep the same order.
 */
#include "ui/frontend/ObjectWithDefaultProperties.h"

#include "core/util/StoredNumber.h"

#include <cmath>
#include <limits>

namespace runa
{

ObjectWithDefaultProperties::~ObjectWithDefaultProperties() = default;

juce::var ObjectWithDefaultProperties::toDynamicObject() const
{
    juce::var object(new juce::DynamicObject());
    writeValuesInto(object);
    return object;
}

void ObjectWithDefaultProperties::writeValuesInto(juce::var object) const
{
    // The count is asked again after every index: a store may change it.
    for (int i = 0; i < getNumDefaultableProperties(); ++i)
    {
        // A value list shorter than the defaults yields a void value here instead of an access
        // past its end.
        const auto value = juce::isPositiveAndBelow(i, values.size()) ? values.getReference(i).getValue() : juce::var();
        storePropertyInObject(object, i, value, getDefaultProperty(i));
    }
}

void ObjectWithDefaultProperties::fromDynamicObject(const juce::var& object)
{
    for (int i = 0; i < getNumDefaultableProperties(); ++i)
    {
        const auto v = getPropertyWithDefault(object, i);

        // A property missing from the object resets its value to the default; it does not keep the
        // previous one.
        if (juce::isPositiveAndBelow(i, values.size()))
            values.getReference(i).setValue(v);
    }
}

juce::var ObjectWithDefaultProperties::getDefaultProperty(int index) const
{
    if (juce::isPositiveAndBelow(index, defaults.size()))
        return defaults.getValueAt(index);

    return {};
}

int ObjectWithDefaultProperties::getNumDefaultableProperties() const
{
    return defaults.size();
}

juce::Identifier ObjectWithDefaultProperties::getDefaultablePropertyId(int index) const
{
    if (juce::isPositiveAndBelow(index, defaults.size()))
        return defaults.getName(index);

    return {};
}

// The var is passed by value but refers to the same DynamicObject, so the property lands in the
// caller's object.
void ObjectWithDefaultProperties::storePropertyInObject(juce::var object, int index, const juce::var& value,
                                                        const juce::var& defaultValue) const
{
    auto* dynamicObject = object.getDynamicObject();
    const auto id = getDefaultablePropertyId(index);

    if (dynamicObject == nullptr || id.isNull())
        return;

    // With a default of 5, a value of 5 is skipped and 7 is written. Without a default the value
    // is written even when void.
    if (defaultValue.isVoid() || defaultValue.isUndefined() || defaultValue != value)
        dynamicObject->setProperty(id, value);
}

juce::var ObjectWithDefaultProperties::getPropertyWithDefault(const juce::var& object, int index) const
{
    const auto id = getDefaultablePropertyId(index);

    if (auto* dynamicObject = object.getDynamicObject())
        if (id.isValid() && dynamicObject->hasProperty(id))
            return dynamicObject->getProperty(id);

    return getDefaultProperty(index);
}

float ObjectWithDefaultProperties::getFloatPropertyWithDefault(const juce::var& object, int index) const
{
    const auto fallback = static_cast<double>(getDefaultProperty(index));
    const auto v = static_cast<double>(getPropertyWithDefault(object, index));
    // A finite double can still be too large for a float: 1e39 fails here and the default is used,
    // or 0 if that does not fit either.
    const auto fits = [](double x) { return std::isfinite(x) && std::abs(x) <= std::numeric_limits<float>::max(); };

    if (fits(v))
        return static_cast<float>(v);

    return fits(fallback) ? static_cast<float>(fallback) : 0.0f;
}

int ObjectWithDefaultProperties::getIntPropertyWithDefault(const juce::var& object, int index) const
{
    return StoredNumber::toInt(getPropertyWithDefault(object, index), StoredNumber::toInt(getDefaultProperty(index)));
}

void ObjectWithDefaultProperties::writeDefaultsTo(juce::DynamicObject& object) const
{
    // Clearing first drops properties that have no default; then each default is written, unlike
    // in storePropertyInObject(), which skips them.
    object.clear();

    for (int i = 0; i < getNumDefaultableProperties(); ++i)
        if (const auto id = getDefaultablePropertyId(i); id.isValid())
            object.setProperty(id, getDefaultProperty(i));
}

void ObjectWithDefaultProperties::setDefaults(const juce::NamedValueSet& newDefaults)
{
    defaults = newDefaults;
    defaultsSet = true;
}

void ObjectWithDefaultProperties::setValueList(const juce::Array<juce::Value>& newValues)
{
    values.clear();

    // A copied juce::Value shares its source with the original, so fromDynamicObject() also
    // changes the caller's values.
    for (const auto& v : newValues)
        values.add(juce::Value(v));
}

} // namespace runa
