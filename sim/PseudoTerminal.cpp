#include "sim/PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace dorvane::sim
{

PseudoTerminal::~PseudoTerminal()
{
    Close();
}

bool PseudoTerminal::Open()
{
    Close();
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
    {
        lastError_ = std::string("posix_openpt: ") + std::strerror(errno);
        return false;
    }
    char name[256];
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0)
    {
        lastError_ = std::string("pseudo-terminal setup: ") + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Settings made through the master apply to the slave's line and stay while the
    // master is open, even across opens and closes of the slave.
    termios line{};
    if (tcgetattr(fd, &line) == 0)
    {
        cfmakeraw(&line);
        line.c_cflag |= CLOCAL | CREAD | PARENB | PARODD;
        line.c_cflag &= ~CSTOPB;
        cfsetispeed(&line, B1200);
        cfsetospeed(&line, B1200);
        tcsetattr(fd, TCSANOW, &line);
    }
    master_ = fd;
    slavePath_ = name;
    lastError_.clear();
    return true;
}

void PseudoTerminal::Close()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
    slavePath_.clear();
}

} // namespace dorvane::sim
