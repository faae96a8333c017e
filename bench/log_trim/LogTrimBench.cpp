// Times the event log's trim of a full-size log (80,000,000 bytes cut to about the last
// 40,000,000) and, in the same run, a plain buffered copy of 40,000,000 bytes, and prints both
// with their ratio. Everything happens in a temporary folder that is removed afterwards.

#include "core/EventLog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace dorvane::base;
using namespace dorvane::core;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{

// Both sizes come from the default LogTrimLimits, so the benchmark follows whatever limits the log
// itself uses.
constexpr std::uint64_t kTrimAbove = LogTrimLimits{}.trimAbove;
constexpr std::uint64_t kKeep = LogTrimLimits{}.keepBytes;
// Several rounds are run, and the best of each figure is kept to damp the effect of other load.
constexpr int kRounds = 3;

// Pads the log with frame-like entries up to exactly `target` bytes.
void FillTo(const fs::path& log, std::uint64_t target)
{
    // A chunk of at least 1 MiB of repeated lines is written whole, then cut short on the last
    // write, so the file ends at exactly `target`, possibly partway through a line. Nothing is
    // written when the file is already at or above `target`.
    const std::string line = "\r\n16.12.2026 09:00:00 Отправка ( 0) --> ff ff ff ff ff 82 a6 4e 00 "
                             "00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    std::uint64_t size = fs::file_size(log);
    std::ofstream out(log, std::ios::binary | std::ios::app);
    std::string chunk;
    while (chunk.size() < (1u << 20))
        chunk += line;
    while (size < target)
    {
        const std::uint64_t take = std::min<std::uint64_t>(chunk.size(), target - size);
        out.write(chunk.data(), static_cast<std::streamsize>(take));
        size += take;
    }
}

// The timing includes opening and closing both files. Copying goes in 64 KiB blocks and stops
// early on a short read or write. If either file cannot be opened, the whole process exits.
double PlainCopyMs(const fs::path& from, const fs::path& to, std::uint64_t bytes)
{
    const auto begin = Clock::now();
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (in == nullptr || out == nullptr)
    {
        std::fprintf(stderr, "cannot open copy files\n");
        std::exit(1);
    }
    std::vector<char> buffer(64 * 1024);
    std::uint64_t left = bytes;
    while (left > 0)
    {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
        const std::size_t got = std::fread(buffer.data(), 1, want, in);
        if (got == 0 || std::fwrite(buffer.data(), 1, got, out) != got)
            break;
        left -= got;
    }
    std::fclose(in);
    std::fclose(out);
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

} // namespace

int main()
{
    char pattern[] = "/tmp/dorvane-log-trim-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    double bestTrim = 1e300;
    double bestCopy = 1e300;
    {
        EventLog log;
        log.Start((root / "Documents").string(),
                  [](const std::string& folder)
                  { std::fprintf(stderr, "log folder not made: %s\n", folder.c_str()); });
        const fs::path file = log.LogPath();
        const std::string message = "trim trigger";
        // Counted as a 2-byte line break, a 19-character timestamp in the form the fill lines use,
        // a space and the message: 34 bytes here.
        const std::uint64_t entrySize = 2 + 19 + 1 + message.size();

        for (int round = 1; round <= kRounds; ++round)
        {
            // From the second round on, the log has already been trimmed, so FillTo appends it
            // back up to full size.
            FillTo(file, kTrimAbove + 1 - entrySize); // the next entry leaves it one byte over
            const auto begin = Clock::now();
            log.WriteText(message);
            const double trimMs =
                std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            const std::uint64_t kept = fs::file_size(file);

            // The same number of bytes the trim keeps is copied, so the two times cover comparable
            // amounts of data.
            const double copyMs = PlainCopyMs(file, root / "copy", kKeep);
            std::printf(
                "round %d: trim of %llu-byte log to %llu bytes: %.1f ms; plain copy of %llu "
                "bytes: %.1f ms; ratio %.2f\n",
                round, static_cast<unsigned long long>(kTrimAbove + 1),
                static_cast<unsigned long long>(kept), trimMs,
                static_cast<unsigned long long>(kKeep), copyMs, trimMs / copyMs);
            bestTrim = std::min(bestTrim, trimMs);
            bestCopy = std::min(bestCopy, copyMs);
        }
    }
    std::printf("best: trim %.1f ms, plain copy %.1f ms, ratio %.2f\n", bestTrim, bestCopy,
                bestTrim / bestCopy);
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing.
    fs::remove_all(root, ignored);
    return 0;
}
