/*
 * Prints a link status as its plain number, the same value LinkStatusCode returns.
 */
#include "link/LinkStatus.h"

#include <ostream>

namespace dorvane::link
{

std::ostream& operator<<(std::ostream& out, LinkStatus status)
{
    return out << LinkStatusCode(status);
}

} // namespace dorvane::link
