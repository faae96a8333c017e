// A short, bounded, reproducible run of the reply-stream fuzz target with the normal
// compiler: random noise and damaged reply frames, the same every run (fixed seed).
// Optional argument: the number of inputs.

#include "link/Encodings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace dorvane::link;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{
const std::uint8_t kCommands[] = {0,   6,   12,  13,  14,  15,  16, 17,  151, 152,
                                  153, 154, 155, 158, 159, 160, 1,  255, 3};

void AppendFrame(std::vector<std::uint8_t>& out, std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte(0, 255);
    const int preambles = static_cast<int>(rng() % 9);
    out.insert(out.end(), static_cast<std::size_t>(preambles), 0xFF);
    const std::size_t start = out.size();
    const bool longFrame = rng() % 2 != 0;
    out.push_back(longFrame ? 0x86 : 0x06);
    for (int i = 0; i < (longFrame ? 5 : 1); ++i)
        out.push_back(static_cast<std::uint8_t>(byte(rng)));
    const std::uint8_t command = kCommands[rng() % sizeof kCommands];
    out.push_back(command);
    std::vector<std::uint8_t> data(rng() % 64);
    for (std::uint8_t& b : data)
        b = static_cast<std::uint8_t>(byte(rng));
    if (command == 153 && data.size() >= 50 && rng() % 2)
        UInt32ToBytesLsbFirst(BlockCrc(data.data()), data.data() + 46);
    if (command == 155 && !data.empty())
        data[0] = static_cast<std::uint8_t>(rng() % 45);
    out.push_back(static_cast<std::uint8_t>(data.size() + 2));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(CheckByte(out.data() + start, static_cast<int>(out.size() - start)));
}

std::vector<std::uint8_t> MakeInput(std::mt19937& rng)
{
    std::vector<std::uint8_t> input = {static_cast<std::uint8_t>(rng()),
                                       static_cast<std::uint8_t>(rng())};
    const int segments = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < segments; ++i)
    {
        if (rng() % 3 == 0)
        {
            const std::size_t noise = rng() % 120;
            for (std::size_t j = 0; j < noise; ++j)
                input.push_back(rng() % 4 == 0 ? 0xFF : static_cast<std::uint8_t>(rng()));
        }
        else
        {
            AppendFrame(input, rng);
        }
    }
    const int damage = static_cast<int>(rng() % 4);
    for (int i = 0; i < damage && input.size() > 2; ++i)
        input[2 + rng() % (input.size() - 2)] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
    if (rng() % 5 == 0 && input.size() > 3)
        input.resize(2 + rng() % (input.size() - 2)); // cut short
    return input;
}
} // namespace

int main(int argc, char** argv)
{
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    std::mt19937 rng(20261216);
    std::size_t bytes = 0;
    for (long i = 0; i < runs; ++i)
    {
        const std::vector<std::uint8_t> input = MakeInput(rng);
        bytes += input.size();
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%ld inputs, %zu bytes fed\n", runs, bytes);
    return 0;
}
