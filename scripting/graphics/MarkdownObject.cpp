#include "scripting/graphics/MarkdownObject.h"

namespace runa
{

ScriptingObjects::MarkdownObject::MarkdownObject(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 0), action(new DrawActions::MarkdownAction())
{
}

ScriptingObjects::MarkdownObject::~MarkdownObject() = default;

} // namespace runa
