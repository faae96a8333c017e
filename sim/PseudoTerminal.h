#pragma once

// A pseudo-terminal pair: the gauge keeps the master side, the program under test opens
// the slave side by its path as if it were a serial port.

#include <string>

namespace dorvane::sim
{

class PseudoTerminal
{
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Opens a new pair (master non-blocking, line raw, 1200 baud 8O1 preset so a program
    // that does not configure the slave gets no echo or line editing). False: reason in
    // LastError().
    bool Open();
    void Close();

    bool IsOpen() const { return master_ >= 0; }
    int MasterFd() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }
    const std::string& LastError() const { return lastError_; }

private:
    int master_ = -1;
    std::string slavePath_;
    std::string lastError_;
};

} // namespace dorvane::sim
