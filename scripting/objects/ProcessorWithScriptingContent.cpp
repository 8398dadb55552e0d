#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

ProcessorWithScriptingContent::ProcessorWithScriptingContent(MainController* mc) : mainController(mc) {}

ProcessorWithScriptingContent::~ProcessorWithScriptingContent()
{
    masterReference.clear();
}

} // namespace runa
