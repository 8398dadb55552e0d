/*
 * Holds the fixed ranges, defaults and modes of the settings and turns a setting's name into its
 * row number. The engine's constructor copies each default into the slot with the same number, and
 * its later reads go through the Parameter constants, so table and enum must keep one order.
 */
#include "product/engine/ParameterTable.h"

#include <cstring>

namespace quarnorvel
{

// A row inserted or moved here needs the same change in Parameter, or settings are read from the
// wrong slot. Too few rows still compile and leave a null name for indexOf() to compare. The
// engine's setParameter() stores values without applying these ranges. Integer rows are still held
// as doubles: vn_octave's default 1.0 is rounded and lowered by 1, giving octave 0.
const ParameterTable::Row ParameterTable::rows[numParameters] = {{"in_gain", -12.0, 12.0, 0.0, Linear},
                                                                 {"blend", 0.0, 1.0, 0.5, Linear},
                                                                 {"bw_on", 0.0, 1.0, 1.0, Integer},
                                                                 {"bw_attack", 5.0, 1500.0, 220.0, Exponential},
                                                                 {"bw_sens", 0.0, 1.0, 0.5, Linear},
                                                                 {"bw_sustain", 0.0, 1.0, 0.8, Linear},
                                                                 {"bw_body", 0.0, 1.0, 0.7, Linear},
                                                                 {"bw_rosin", 0.0, 1.0, 0.35, Linear},
                                                                 {"bw_vib", 0.0, 1.0, 0.35, Linear},
                                                                 {"bw_rate", 3.0, 9.0, 5.6, Linear},
                                                                 {"vn_on", 0.0, 1.0, 1.0, Integer},
                                                                 {"vn_gate", -72.0, -24.0, -50.0, Linear},
                                                                 {"vn_dyn", 0.0, 1.0, 0.5, Linear},
                                                                 {"vn_sustain", 0.0, 1.0, 0.85, Linear},
                                                                 {"vn_attack", 0.0, 600.0, 40.0, Linear},
                                                                 {"vn_release", 40.0, 2500.0, 450.0, Exponential},
                                                                 {"vn_glide", 0.0, 400.0, 50.0, Linear},
                                                                 {"vn_octave", 0.0, 2.0, 1.0, Integer},
                                                                 {"vn_bend", 0.0, 1.0, 1.0, Integer},
                                                                 {"vn_vib", 0.0, 1.0, 0.0, Linear},
                                                                 {"dry", 0.0, 1.0, 0.0, Linear},
                                                                 {"room_mix", 0.0, 1.0, 0.3, Linear},
                                                                 {"room_decay", 0.4, 8.0, 2.4, Exponential},
                                                                 {"room_size", 0.0, 1.0, 0.6, Linear},
                                                                 {"tone", -6.0, 6.0, 0.0, Linear},
                                                                 {"out_vol", -24.0, 12.0, 0.0, Linear},
                                                                 {"trim", -24.0, 24.0, 0.0, Linear},
                                                                 {"vn_inst", 0.0, 18.0, 0.0, Integer}};

// Scans from the top for an exact, case-sensitive match, so "bw_on" gives 2 while "BW_ON" gives
// -1; with duplicate names the first row would win.
int ParameterTable::indexOf(const char* name) noexcept
{
    // strcmp needs a valid string, so null is answered before the scan.
    if (name == nullptr)
        return -1;

    for (int i = 0; i < numParameters; ++i)
        if (std::strcmp(rows[i].name, name) == 0)
            return i;

    // The engine's setParameter() ignores -1 and getParameter() returns 0.0 for it.
    return -1;
}

} // namespace quarnorvel
