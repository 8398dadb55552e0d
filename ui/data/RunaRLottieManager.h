#pragma once

#include "core/objects/ControlledObject.h"
#include "ui/data/RLottieManager.h"

namespace runa
{

/** The main controller's animation-library manager. */
class RunaRLottieManager : public RLottieManager, public ControlledObject
{
public:
    explicit RunaRLottieManager(MainController* mc);
    ~RunaRLottieManager() override;

    /** The system's folder of shared libraries. */
    juce::File getLibraryFolder() const override;
};

} // namespace runa
