#include "ui/laf/RuPropertyPanelLookAndFeel.h"

namespace runa
{

RuPropertyPanelLookAndFeel::RuPropertyPanelLookAndFeel() = default;

RuPropertyPanelLookAndFeel::~RuPropertyPanelLookAndFeel() = default;

} // namespace runa
