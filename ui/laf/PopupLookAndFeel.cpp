#include "ui/laf/PopupLookAndFeel.h"

namespace runa
{

PopupLookAndFeel::PopupLookAndFeel() = default;
PopupLookAndFeel::~PopupLookAndFeel() = default;

} // namespace runa
