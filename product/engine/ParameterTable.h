#pragma once

namespace quarnorvel
{

/** The engine's 28 settings: name, range, default and decoding mode. The row
    index is the setting's address in the packed parameter and its index in
    the engine. */
struct ParameterTable
{
    enum Mode
    {
        Integer = 0, ///< whole numbers clamped to the range
        Linear = 1,
        Exponential = 2
    };

    struct Row
    {
        const char* name;
        double min;
        double max;
        double defaultValue;
        int mode;
    };

    static constexpr int numParameters = 28;

    static const Row rows[numParameters];

    /** The row index of a name, -1 when there is none. */
    static int indexOf(const char* name) noexcept;
};

/** Row indices of the parameter table. */
enum Parameter
{
    InGain = 0,
    Blend,
    BowOn,
    BowAttack,
    BowSensitivity,
    BowSustain,
    BowBody,
    BowRosin,
    BowVibrato,
    BowRate,
    ViolinOn,
    ViolinGate,
    ViolinDynamics,
    ViolinSustain,
    ViolinAttack,
    ViolinRelease,
    ViolinGlide,
    ViolinOctave,
    ViolinBend,
    ViolinVibrato,
    Dry,
    RoomMix,
    RoomDecay,
    RoomSize,
    Tone,
    OutVolume,
    Trim,
    ViolinInstrument
};

} // namespace quarnorvel
