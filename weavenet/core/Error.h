#pragma once

#include <cstdint>

namespace weavenet
{

/** The plain node-graph error record: code, expected value and actual value.
    Code 0 means no error. Compiled nodes and libraries hand it across the
    node boundary as is. */
struct ErrorC
{
    std::int32_t error = 0;
    std::int32_t expected = 0;
    std::int32_t actual = 0;
};

/** The node-graph error thrown from node preparation checks; it can also be
    caught as its base ErrorC. */
struct Error : public ErrorC
{
    enum ErrorCode : std::int32_t
    {
        NoError = 0,
        NoSuitableParent = 1,
        RootIdMismatch = 2,
        ChannelMismatch = 3,
        BlockSizeMismatch = 4,
        IllegalFrameCall = 5,
        IllegalBlockSize = 6,
        SampleRateMismatch = 7,
        InitialisationError = 8,
        TooManyChildNodes = 9,
        TooManyModulationSources = 10,
        CompilationFailed = 11,
        NodeDebugged = 12,
        BufferReused = 13,
        WrongControlType = 14,
        IllegalPolyphony = 15,
        IllegalMonophony = 16,
        IllegalBypassConnection = 17,
        CompilationBlocked = 18,
        FaustDisabled = 19,
        FaustChannelMismatch = 20,
        FaustVersionTooOld = 21,
        CloneMismatch = 22,
        ContextError = 23,
        UnscaledModRangeMismatch = 24,
        UncompiledThirdPartyNode = 25,
        NoGlobalRoutingManager = 26,
        AllClearable = 27 // selects every code but 14 and 17 when removing; never stored
    };

    Error() = default;
    Error(std::int32_t code, std::int32_t expectedValue, std::int32_t actualValue) noexcept
        : ErrorC{code, expectedValue, actualValue}
    {
    }
    explicit Error(const ErrorC& e) noexcept : ErrorC(e) {}

    bool isOk() const noexcept { return error == NoError; }

    /** Throws an Error with these values; never returns. */
    [[noreturn]] static void throwError(std::int32_t code, std::int32_t expectedValue = 0,
                                        std::int32_t actualValue = 0);
};

} // namespace weavenet
