#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

/** The script namespace "Colours": the toolkit's named colours as ARGB
    constants and colour arithmetic on ARGB integers. */
class ScriptingApi::Colours : public ScriptingObject, public ApiClass
{
public:
    explicit Colours(ProcessorWithScriptingContent* p);
    ~Colours() override;

    juce::Identifier objectTypeId() const override { return "Colours"; }

private:
    JUCE_DECLARE_NON_COPYABLE(Colours)
};

} // namespace runa
