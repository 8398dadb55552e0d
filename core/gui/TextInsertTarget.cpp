#include "core/gui/TextInsertTarget.h"

namespace runa
{

TextInsertTarget::~TextInsertTarget() = default;

} // namespace runa
