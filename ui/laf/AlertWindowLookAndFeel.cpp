#include "ui/laf/AlertWindowLookAndFeel.h"

namespace runa
{

AlertWindowLookAndFeel::AlertWindowLookAndFeel() = default;

AlertWindowLookAndFeel::~AlertWindowLookAndFeel() = default;

} // namespace runa
