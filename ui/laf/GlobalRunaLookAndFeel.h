#pragma once

#include "ui/laf/PopupLookAndFeel.h"

namespace runa
{

/** The look every interface uses unless a component sets its own. */
class GlobalRunaLookAndFeel : public PopupLookAndFeel
{
public:
    GlobalRunaLookAndFeel();
    ~GlobalRunaLookAndFeel() override;
};

} // namespace runa
