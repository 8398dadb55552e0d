#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** An object whose settings are kept as a JSON object with a default per
    property. Only values that differ from their defaults are written, and a
    property missing from the object reads as its default.

    Properties are numbered from 0. A subclass either overrides the table
    operations and moves its own members in and out, or hands the base a
    defaults table and a list of bound values. */
class ObjectWithDefaultProperties
{
public:
    virtual ~ObjectWithDefaultProperties();

    /** A new JSON object with the bound values (only those that differ from
        their defaults). */
    virtual juce::var toDynamicObject() const;

    /** Sets each bound value from the object, or to its default. */
    virtual void fromDynamicObject(const juce::var& object);

    /** The default of a property; void past the defaults table. */
    virtual juce::var getDefaultProperty(int index) const;

    virtual int getNumDefaultableProperties() const;

    /** The JSON key of a property; empty past the defaults table. */
    virtual juce::Identifier getDefaultablePropertyId(int index) const;

    int getDefaultablePropertyCount() const { return getNumDefaultableProperties(); }

    /** Writes the value under the property's key unless it equals a given
        default (a void or undefined default always writes). An existing
        entry is never removed. */
    void storePropertyInObject(juce::var object, int index, const juce::var& value,
                               const juce::var& defaultValue = juce::var::undefined()) const;

    /** The object's value of the property when it has the key (even an empty
        one), else the property's default. */
    juce::var getPropertyWithDefault(const juce::var& object, int index) const;

    /** The property as a float: a stored number a float cannot hold (not
        finite, or beyond its range) reads as the default, so what is read
        is written back the same. */
    float getFloatPropertyWithDefault(const juce::var& object, int index) const;

    /** The property as an int: the nearest int of a stored number beyond the
        int range (StoredNumber), the default's for NaN. */
    int getIntPropertyWithDefault(const juce::var& object, int index) const;

    /** As toDynamicObject(), into an existing object. */
    void writeValuesInto(juce::var object) const;

    /** Clears the object, then sets every key to its default. */
    void writeDefaultsTo(juce::DynamicObject& object) const;

    void setDefaults(const juce::NamedValueSet& newDefaults);
    void setDefaultValues(const juce::NamedValueSet& newDefaults) { setDefaults(newDefaults); }

    /** The values share their underlying values with the given ones. */
    void setValueList(const juce::Array<juce::Value>& newValues);

    bool areDefaultsSet() const noexcept { return defaultsSet; }

private:
    juce::NamedValueSet defaults;
    juce::Array<juce::Value> values;
    bool defaultsSet = false;
};

} // namespace runa
