#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "frontend/Dispatchable.h"
#include "frontend/MainController.h"

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** User presets: for now the custom automation data model (the list of
    custom automation slots) and whether the custom data model is in use. */
class MainController::UserPresetHandler : public Dispatchable
{
public:
    class CustomAutomationData;
    using CustomAutomationDataPtr = juce::ReferenceCountedObjectPtr<CustomAutomationData>;
    using CustomAutomationDataList = juce::ReferenceCountedArray<CustomAutomationData>;

    explicit UserPresetHandler(MainController& mc);
    ~UserPresetHandler() override;

    //==========================================================================
    // Custom data model.

    /** Switches the custom data model on or off; the second argument is
        stored in every case. */
    void setUseCustomUserPresetModel(bool shouldUse, bool usePersistentObject);
    bool isUsingCustomUserPresetModel() const noexcept { return usingCustomModel; }
    bool isUsingPersistentObject() const noexcept { return usePersistentObject; }

    /** Whether custom automation slots drive the host and MIDI learn: the
        custom data model is in use. */
    bool isUsingCustomDataModel() const noexcept { return isUsingCustomUserPresetModel(); }

    /** With the custom data model in use: installs the list, tells the
        automation-defined broadcaster's listeners (true, synchronously),
        forgets them and returns true. Otherwise changes nothing and returns
        false. */
    bool setCustomAutomationData(CustomAutomationDataList newList);

    int getNumCustomAutomationData() const noexcept { return customAutomationData.size(); }

    /** The slot at the index, or null outside the list. */
    CustomAutomationDataPtr getCustomAutomationData(int index) const;

    /** The first slot with the id, or null. */
    CustomAutomationDataPtr getCustomAutomationData(const juce::String& id) const;

    juce::StringArray getCustomAutomationIds() const;

    /** The index of the first slot with the id, or -1. */
    int getCustomAutomationIndex(const juce::String& id) const;

    /** Fired once (true) when a list is installed; components and parameters
        that refer to slots before the list exists listen to it. */
    LambdaBroadcaster<bool>& getAutomationDefinedBroadcaster() noexcept { return automationDefinedBroadcaster; }

    MainController& getMainController() noexcept { return mc; }

    //==========================================================================
    /** The preset file loaded last (the plug-in state keeps its path); no
        preset is loaded by setting it. */
    const juce::File& getCurrentlyLoadedFile() const noexcept { return currentlyLoadedFile; }
    void setCurrentlyLoadedFile(const juce::File& f) { currentlyLoadedFile = f; }

private:
    LambdaBroadcaster<bool> automationDefinedBroadcaster;
    MainController& mc;
    bool usingCustomModel = false;
    bool usePersistentObject = false;
    CustomAutomationDataList customAutomationData;
    juce::File currentlyLoadedFile;

    JUCE_DECLARE_WEAK_REFERENCEABLE(UserPresetHandler)
};

} // namespace runa
