#pragma once

// A broken invariant stops the fuzzer with a crash it reports and keeps.
#define FUZZ_CHECK(condition)                                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
            __builtin_trap();                                                                                          \
    } while (false)
