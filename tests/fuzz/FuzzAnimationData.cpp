// Untrusted animation data as scripts and panels hand it over: JSON, the
// memory-block text of a zstd frame, or anything else, prepared, loaded by
// the animation library and rendered. A first byte of 1 takes the rest as the
// raw frame, so the expansion sees frames the text form would hide.

#include "core/util/MemoryBlockText.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"
#include "ui/data/RLottieAnimation.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    juce::String text;

    if (size > 0 && data[0] == 1)
        text = runa::MemoryBlockText::encode(data + 1, size - 1);
    else
        text = fuzztext::toText(data, size);

    const auto json = runa::RLottieAnimation::decodeAnimationText(text);

    // expansion stays under its limit; JSON passes as it stands
    FUZZ_CHECK(json.getNumBytesAsUTF8() <=
               juce::jmax(text.getNumBytesAsUTF8(), runa::RLottieAnimation::MaxExpandedSize));

    if (text.startsWithChar('{'))
        FUZZ_CHECK(json == text);

    runa::RLottieAnimation a(nullptr, text);
    FUZZ_CHECK(a.getNumFrames() >= 0);
    FUZZ_CHECK(std::isfinite(a.getFrameRate()) && a.getFrameRate() >= 0.0);

    a.setSize(24, 16);

    if (!a.isValid())
    {
        FUZZ_CHECK(a.getNumFrames() == 0 || a.getCanvas().isNull());
        return 0;
    }

    juce::Image target(juce::Image::ARGB, 24, 16, true);
    juce::Graphics g(target);

    for (auto frame : {0, a.getNumFrames() / 2, a.getNumFrames()})
    {
        a.setFrame(frame);
        FUZZ_CHECK(a.getCurrentFrame() >= 0 && a.getCurrentFrame() <= a.getNumFrames());
        a.render(g, {});
    }

    return 0;
}
