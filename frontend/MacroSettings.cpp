/*
 * Walks the macro slots of the chain set last and has each existing slot drop a module's
 * connections before the call returns; only the chain's change message, which does not carry the
 * module, is delivered later.
 */
#include "frontend/MacroSettings.h"

#include "frontend/MacroControlBroadcaster.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynthChain.h"

namespace runa
{

MainController::MacroSettings::MacroSettings(MainController& mainController) : mc(mainController) {}

void MainController::MacroSettings::removeConnectionsOfProcessor(Processor* p)
{
    auto* chain = macroChain;

    if (chain == nullptr || p == nullptr || static_cast<Processor*>(chain) == p)
        return;

    for (int i = 0; i < MacroControlBroadcaster::NumMacros; ++i)
        if (auto* m = chain->getMacroControlData(i))
            m->removeConnectionsOfProcessor(p);

    chain->sendChangeMessage(1, dispatch::DispatchType::sendNotificationAsync);
}

} // namespace runa
