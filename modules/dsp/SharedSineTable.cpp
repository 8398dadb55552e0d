/*
 * Builds one sine table for the first user and frees it after the last, with the pointer and the
 * user count changed together under one lock.
 */
#include "modules/dsp/SharedSineTable.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace runa
{

namespace shared_sine_table_detail
{
juce::SpinLock lock;
float* table = nullptr;
int numUsers = 0;
} // namespace shared_sine_table_detail

const float* SharedSineTable::acquire()
{
    using namespace shared_sine_table_detail;
    const juce::SpinLock::ScopedLockType sl(lock);

    if (numUsers++ == 0)
    {
        table = new float[Size];

        // The step of pi / 1024 spans one turn in 2048 entries; entry 512 is sin(pi / 2) = 1.
        for (int i = 0; i < Size; ++i)
            table[i] = std::sin(static_cast<float>(i) * juce::MathConstants<float>::pi / 1024.0f);
    }

    return table;
}

void SharedSineTable::release() noexcept
{
    using namespace shared_sine_table_detail;
    const juce::SpinLock::ScopedLockType sl(lock);

    // The first test keeps the count from going negative on a surplus release.
    if (numUsers > 0 && --numUsers == 0)
    {
        delete[] table;
        table = nullptr;
    }
}

int SharedSineTable::getUseCount() noexcept
{
    using namespace shared_sine_table_detail;
    const juce::SpinLock::ScopedLockType sl(lock);
    return numUsers;
}

} // namespace runa
