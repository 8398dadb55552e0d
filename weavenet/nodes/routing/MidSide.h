#pragma once

#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/RunaDspBase.h"

#include <array>

namespace weavenet
{
namespace routing
{

/** "routing.ms_encode": M = (L + R) / 2, S = (L - R) / 2 on stereo blocks
    and frames; other channel counts pass unchanged. */
struct ms_encode : public RunaDspBase
{
    static const char* getDescription() { return "A MS encoder (`L-R -> M-S`)"; }

    static void code(float& l, float& r) noexcept
    {
        const float m = (l + r) * 0.5f;
        const float s = (l - r) * 0.5f;
        l = m;
        r = s;
    }

    void process(ProcessData& d) noexcept
    {
        if (d.numChannels == 2)
            for (int i = 0; i < d.numSamples; ++i)
                code(d.data[0][i], d.data[1][i]);
    }

    void processFrame(std::array<float, 2>& f) noexcept { code(f[0], f[1]); }
};

/** "routing.ms_decode": L = M + S, R = M - S, so decoding an encoded pair
    gives it back. */
struct ms_decode : public RunaDspBase
{
    static const char* getDescription() { return "A MS decoder (`M-S -> L-R`)"; }

    static void code(float& m, float& s) noexcept
    {
        const float l = m + s;
        const float r = m - s;
        m = l;
        s = r;
    }

    void process(ProcessData& d) noexcept
    {
        if (d.numChannels == 2)
            for (int i = 0; i < d.numSamples; ++i)
                code(d.data[0][i], d.data[1][i]);
    }

    void processFrame(std::array<float, 2>& f) noexcept { code(f[0], f[1]); }
};

} // namespace routing
} // namespace weavenet
