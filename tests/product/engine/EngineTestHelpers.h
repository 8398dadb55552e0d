#pragma once

#include "product/engine/Engine.h"
#include "product/violin/InstrumentTable.h"
#include "tests/product/violin/ModelBankWriter.h"
#include "tests/product/violin/ViolinTestHelpers.h"

#include <cmath>
#include <vector>

namespace quarnorvel
{
namespace test
{

/** Three layers of looped sines every four semitones from 55 to 99. */
inline ModelBankWriter smallSineBank(double fs = 48000.0)
{
    ModelBankWriter w;
    w.sampleRate = static_cast<std::int32_t>(fs);

    for (int note = 55; note <= 99; note += 4)
        for (int layer = 0; layer < 3; ++layer)
            w.recordings.push_back(ModelBankWriter::sine(note, layer, 4800, 440.0 * std::pow(2.0, (note - 69) / 12.0),
                                                         fs, 0.2 + 0.1 * layer));

    return w;
}

/** Writes the bank as "violin.qob" into the folder, starts the engine's loader
    on it and waits until it is ready and has finished the attempt (the
    loaded index follows the ready state after the loader's 300 ms hold). */
inline bool loadBank(Engine& engine, const TemporaryFolder& folder, const ModelBankWriter& bank)
{
    if (!bank.writeFile(folder["violin.qob"].getFullPathName().toStdString()))
        return false;

    auto& loader = engine.getPlayer().getLoader();
    loader.setRequestedIndex(0);

    if (!loader.start(folder.path(), InstrumentTable::stems, InstrumentTable::numInstruments))
        return false;

    return waitFor([&] { return loader.getState() == BankLoader::Ready && loader.getLoadedIndex() == 0; });
}

/** Runs a mono signal through the engine in blocks, both channels alike;
    returns left and right interleaved. */
inline std::vector<float> render(Engine& engine, const std::vector<double>& input, int blockSize)
{
    std::vector<float> out;
    std::vector<float> l(static_cast<std::size_t>(blockSize)), r(static_cast<std::size_t>(blockSize));

    for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(blockSize))
    {
        const int n = static_cast<int>(std::min(input.size() - start, static_cast<std::size_t>(blockSize)));

        for (int i = 0; i < n; ++i)
            l[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)] =
                static_cast<float>(input[start + static_cast<std::size_t>(i)]);

        engine.processBlock(l.data(), r.data(), n);

        for (int i = 0; i < n; ++i)
        {
            out.push_back(l[static_cast<std::size_t>(i)]);
            out.push_back(r[static_cast<std::size_t>(i)]);
        }
    }

    return out;
}

} // namespace test
} // namespace quarnorvel
