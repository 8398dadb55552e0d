/*
 * Console messages and clear requests are only recorded, in a queue or an atomic flag, before the
 * async update is triggered.
 */
#include "frontend/CodeHandler.h"

#include "modules/core/Processor.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace runa
{

MainController::CodeHandler::CodeHandler(MainController& mc_)
    : consoleDocument(std::make_unique<juce::CodeDocument>()), mc(mc_)
{
    consoleDocument->getUndoManager().setMaxNumberOfStoredUnits(0, 0);
}

MainController::CodeHandler::~CodeHandler()
{
    // Cancelled first, while the members an update could reach still exist.
    cancelPendingUpdate();
}

void MainController::CodeHandler::postConsoleMessage(const juce::String& text, int warningLevel, Processor* p)
{
    ConsoleMessage m;
    m.warningLevel = warningLevel;
    m.processor = p;
    m.text = text;

    pendingMessages.push(std::move(m));
    triggerAsyncUpdate();
}

void MainController::CodeHandler::resetConsole() noexcept
{
    clearRequested.store(true);
    triggerAsyncUpdate();
}

} // namespace runa
