#pragma once

#include "frontend/MainController.h"

#include <atomic>

namespace runa
{

/** The chain that carries the macros and the two switches of macro
    behaviour. */
class MainController::MacroSettings
{
public:
    explicit MacroSettings(MainController& mc);

    ModulatorSynthChain* getMacroChain() const noexcept { return macroChain; }
    void setMacroChain(ModulatorSynthChain* chain) noexcept { macroChain = chain; }

    bool isExclusive() const noexcept { return exclusive.load(); }
    void setExclusive(bool shouldBeExclusive) noexcept { exclusive.store(shouldBeExclusive); }

    bool areFrontEndMacrosEnabled() const noexcept { return frontEndMacros.load(); }
    void setFrontEndMacrosEnabled(bool shouldBeEnabled) noexcept { frontEndMacros.store(shouldBeEnabled); }

    /** The macro that takes the next control a user touches, -1 when none. */
    int getMacroIndexForLearnMode() const noexcept { return learnIndex.load(); }
    void setMacroLearnMode(int macroIndex) noexcept { learnIndex.store(macroIndex); }

    /** Called by every module's destructor: unless there is no macro chain
        or the module is the chain itself, every macro drops its connections
        to the module and the chain sends change type 1 asynchronously. */
    void removeConnectionsOfProcessor(Processor* p);

    MacroSettings(const MacroSettings&) = delete;
    MacroSettings& operator=(const MacroSettings&) = delete;

private:
    MainController& mc;
    std::atomic<bool> exclusive{false};
    std::atomic<bool> frontEndMacros{false};
    std::atomic<int> learnIndex{-1};
    ModulatorSynthChain* macroChain = nullptr;
};

} // namespace runa
