// Runs a fuzz target without libFuzzer: every file of the corpus folder given
// on the command line, then a fixed number of deterministic mutations of each
// (RUNA_REPLAY_MUTATIONS sets how many; 0 runs each file once, to time it).
// A crash or sanitizer report fails the test; returning normally passes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{

std::vector<std::uint8_t> readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void mutate(std::vector<std::uint8_t>& bytes, std::mt19937& rng)
{
    switch (rng() % 4)
    {
    case 0: // flip bits
        for (int i = 0; i < 4 && !bytes.empty(); ++i)
            bytes[rng() % bytes.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
    case 1: // truncate
        if (!bytes.empty())
            bytes.resize(rng() % bytes.size());
        break;
    case 2: // overwrite a byte with an extreme value
        if (!bytes.empty())
            bytes[rng() % bytes.size()] = (rng() & 1) ? 0xFF : 0x00;
        break;
    default: // insert random bytes
    {
        auto pos = bytes.empty() ? 0 : rng() % bytes.size();
        std::vector<std::uint8_t> extra(1 + rng() % 16);
        for (auto& b : extra)
            b = static_cast<std::uint8_t>(rng());
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(pos), extra.begin(), extra.end());
        break;
    }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const char* const mutationsAsked = std::getenv("RUNA_REPLAY_MUTATIONS");
    const int mutationsPerInput = mutationsAsked != nullptr ? std::atoi(mutationsAsked) : 200;
    std::vector<std::vector<std::uint8_t>> inputs;

    for (int i = 1; i < argc; ++i)
    {
        std::filesystem::path p(argv[i]);

        if (std::filesystem::is_directory(p))
        {
            for (auto& entry : std::filesystem::directory_iterator(p))
                if (entry.is_regular_file())
                    inputs.push_back(readFile(entry.path()));
        }
        else if (std::filesystem::is_regular_file(p))
            inputs.push_back(readFile(p));
    }

    inputs.push_back({});
    std::mt19937 rng(0x5eed);
    std::size_t runs = 0;

    for (auto& input : inputs)
    {
        LLVMFuzzerTestOneInput(input.data(), input.size());
        ++runs;

        for (int m = 0; m < mutationsPerInput; ++m)
        {
            auto copy = input;
            mutate(copy, rng);
            LLVMFuzzerTestOneInput(copy.data(), copy.size());
            ++runs;
        }
    }

    std::printf("replayed %zu inputs\n", runs);
    return 0;
}
