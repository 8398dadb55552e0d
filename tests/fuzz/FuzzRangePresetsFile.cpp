// Untrusted range presets files: the bytes are the file. Every list loads
// without failing, with indices 1 to n and ranges whose start lies below the
// end, step and skew in their limits.

#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"
#include "weavenet/node/RangePresets.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto folder = fuzzfolder::makeProcessFolder("runa-fuzz-range-presets-");

    auto file = folder.getChildFile("RUNA").getChildFile("RangePresets.xml");
    file.getParentDirectory().createDirectory();
    file.replaceWithData(data, size);

    weavenet::RangePresets presets(folder);

    for (int i = 0; i < presets.getNumPresets(); ++i)
    {
        const auto& p = presets.getPreset(i);
        FUZZ_CHECK(p.index == i + 1);

        // NaN text reads as NaN; the rest keeps its order and limits.
        const auto& r = p.range;
        if (r.start == r.start && r.end == r.end)
            FUZZ_CHECK(r.start <= r.end);
        if (r.interval == r.interval)
            FUZZ_CHECK(r.interval >= 0.0 && r.interval <= 1.0);
        if (r.skew == r.skew)
            FUZZ_CHECK(r.skew >= 0.001 && r.skew <= 100.0);
    }

    return 0;
}
