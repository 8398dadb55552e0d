#pragma once

#include "core/objects/ControlledObject.h"

namespace runa
{

/** Switches the controller's soft-bypass ramps off for its lifetime and puts
    back the value it found. */
class ScopedSoftBypassDisabler : public ControlledObject
{
public:
    explicit ScopedSoftBypassDisabler(MainController* mc);
    ~ScopedSoftBypassDisabler() override;

private:
    bool previousValue = true;

    JUCE_DECLARE_NON_COPYABLE(ScopedSoftBypassDisabler)
};

} // namespace runa
