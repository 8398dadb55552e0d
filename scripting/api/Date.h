#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

/** The script namespace "Date": system time and ISO 8601 texts. */
class ScriptingApi::Date : public ScriptingObject, public ApiClass
{
public:
    explicit Date(ProcessorWithScriptingContent* p);
    ~Date() override;

    juce::Identifier objectTypeId() const override { return "Date"; }

private:
    JUCE_DECLARE_NON_COPYABLE(Date)
};

} // namespace runa
