// The lower layers' texts on screen: every link status in English when the windows speak
// English, the program's own Russian words otherwise; the event log's failure in the windows'
// language.

#include "core/EventLog.h"
#include "core/LinkTexts.h"
#include "windows/MainWindow.h"
#include "link/LinkStatus.h"
#include "support/LinkStatuses.h"
#include "support/QtTestSupport.h"

#include <gtest/gtest.h>

using namespace dorvane::base;
using namespace dorvane::calib;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::records;
using namespace dorvane::test;
using namespace dorvane::widgets;
using namespace dorvane::windows;

namespace
{

TEST(LinkTextsTest, EveryStatusIsShownInTheWindowsLanguage)
{
    for (const Language language : kLanguages)
    {
        const LanguageScope speaking(language);
        for (const LinkStatus code : kEveryLinkStatus)
        {
            const std::string own = LinkStatusRussian(code);
            const QString shown = LinkStatusText(code);
            // Equality with the Russian text must hold exactly when the windows speak Russian, so
            // in English every status must differ from its Russian words and none may fall back to
            // them.
            EXPECT_EQ(shown == QString::fromStdString(own), language == Language::Russian)
                << code << ": " << shown.toStdString();
            // An empty text would also pass the English check above, so emptiness is ruled out
            // separately for both languages.
            EXPECT_FALSE(shown.isEmpty()) << code;
        }
    }
    const LanguageScope english(Language::English);
    EXPECT_EQ(LinkStatusText(LinkStatus::NoResponse), QStringLiteral("Gauge does not answer"));
    EXPECT_EQ(WriteReasonText(WriteReason::Refused), QStringLiteral("the gauge refused the write"));
    // A text with particulars: the translation's words around them.
    EXPECT_EQ(PortErrorText({PortErrorKind::Busy, "/dev/ttyUSB0", 0}),
              QStringLiteral("Port /dev/ttyUSB0: in use by another program"));
    // WriteReason::None has no text at all, not a placeholder.
    EXPECT_EQ(WriteReasonText(WriteReason::None), QString());
}

TEST(LinkTextsTest, LogFailureInTheWindowsLanguage)
{
    // The failure carries its reason in both languages, and only the one matching the windows'
    // language is shown.
    const LogWriteFailure failure{"No space left on device", "нет места на диске"};
    for (const Language language : kLanguages)
    {
        const LanguageScope speaking(language);
        // In English the prefix and reason both come out in English, while the path is kept byte
        // for byte in parentheses after the reason.
        EXPECT_EQ(LogNotWrittenText(failure, "/home/u/Documents/Dorvane/dorvane.log"),
                  language == Language::English
                      ? QStringLiteral("Event log not written: No space left on device "
                                       "(/home/u/Documents/Dorvane/dorvane.log)")
                      : QStringLiteral("Журнал событий не записывается: нет места на диске "
                                       "(/home/u/Documents/Dorvane/dorvane.log)"));
    }
}

} // namespace
