#include "frontend/UserPresetHandler.h"

#include "frontend/CustomAutomationData.h"

namespace runa
{

MainController::UserPresetHandler::UserPresetHandler(MainController& mainController) : mc(mainController) {}

MainController::UserPresetHandler::~UserPresetHandler()
{
    masterReference.clear();
    customAutomationData.clear();
}

void MainController::UserPresetHandler::setUseCustomUserPresetModel(bool shouldUse, bool usePersistent)
{
    usingCustomModel = shouldUse;
    usePersistentObject = usePersistent;
}

bool MainController::UserPresetHandler::setCustomAutomationData(CustomAutomationDataList newList)
{
    if (!isUsingCustomUserPresetModel())
        return false;

    customAutomationData.swapWith(newList);

    automationDefinedBroadcaster.sendMessage(juce::sendNotificationSync, true);
    automationDefinedBroadcaster.removeAllListeners();

    // the old slots go when nobody else holds them
    newList.clear();
    return true;
}

MainController::UserPresetHandler::CustomAutomationDataPtr
MainController::UserPresetHandler::getCustomAutomationData(int index) const
{
    return customAutomationData[index];
}

MainController::UserPresetHandler::CustomAutomationDataPtr
MainController::UserPresetHandler::getCustomAutomationData(const juce::String& id) const
{
    for (auto* d : customAutomationData)
        if (d->getId() == id)
            return d;

    return nullptr;
}

juce::StringArray MainController::UserPresetHandler::getCustomAutomationIds() const
{
    juce::StringArray ids;

    for (auto* d : customAutomationData)
        ids.add(d->getId());

    return ids;
}

int MainController::UserPresetHandler::getCustomAutomationIndex(const juce::String& id) const
{
    for (int i = 0; i < customAutomationData.size(); ++i)
        if (customAutomationData.getUnchecked(i)->getId() == id)
            return i;

    return -1;
}

} // namespace runa
