/*
 * Finds the converter side of a value's object by a dynamic cast; a value without an object gives
 * null.
 */
#include "scripting/interpreter/ObjectWithJSONConverter.h"

namespace runa
{

ObjectWithJSONConverter::~ObjectWithJSONConverter() = default;

const ObjectWithJSONConverter* ObjectWithJSONConverter::fromVar(const juce::var& value) noexcept
{
    return dynamic_cast<const ObjectWithJSONConverter*>(value.getObject());
}

} // namespace runa
