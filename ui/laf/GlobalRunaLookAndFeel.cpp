#include "ui/laf/GlobalRunaLookAndFeel.h"

namespace runa
{

GlobalRunaLookAndFeel::GlobalRunaLookAndFeel() = default;
GlobalRunaLookAndFeel::~GlobalRunaLookAndFeel() = default;

} // namespace runa
