// The status line's texts, as the main window and the client show them: a status added without
// a text, a text copied onto a second status, or a number that swallows another's text would
// leave the user reading the wrong state of the link.

#include "core/LinkTexts.h"
#include "link/LinkStatus.h"
#include "support/LinkStatuses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>

using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::test;

namespace
{
std::string UnknownText(std::int32_t number)
{
    return "Неизвестный статус " + std::to_string(number);
}
} // namespace

TEST(LinkStatusTexts, EachStatusHasATextOfItsOwn)
{
    std::map<std::string, std::int32_t> shownFor;
    for (LinkStatus status : kEveryLinkStatus)
    {
        const std::string text = LinkStatusRussian(status);
        EXPECT_FALSE(text.empty()) << status;
        EXPECT_NE(text, UnknownText(LinkStatusCode(status))) << status << " has no text";
        const auto [first, fresh] = shownFor.emplace(text, LinkStatusCode(status));
        EXPECT_TRUE(fresh) << status << " shows the text of " << first->second << ": " << text;
    }
}

// Any other number (a caller's, or one read from a log) is shown as unknown with the number,
// never as some status's text.
TEST(LinkStatusTexts, AnyOtherNumberIsUnknownWithItsNumber)
{
    std::set<std::int32_t> known;
    for (LinkStatus status : kEveryLinkStatus)
        known.insert(LinkStatusCode(status));
    std::set<std::int32_t> numbers = {std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max()};
    for (std::int32_t n = -2; n <= 256; ++n)
        numbers.insert(n);
    for (std::int32_t n : numbers)
    {
        if (known.count(n))
            continue;
        EXPECT_EQ(LinkStatusRussian(static_cast<LinkStatus>(n)), UnknownText(n));
    }
}
