// The words for the link's codes: each status, the log line of each kind of event with its
// particulars in their places, the line errors, and the English texts, which keep every
// particular (the device, the process, the group) and are the translation's own words.

#include "core/Language.h"
#include "core/LinkTexts.h"
#include "link/LineTransport.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

using namespace dorvane::core;
using namespace dorvane::link;

namespace
{

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "LinkTexts_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Returns true if the text holds any letter from the Unicode Cyrillic block, U+0400 to U+04FF; a
// single letter is enough to count the text as Russian, and the pattern is compiled once because
// it is static.
bool HasCyrillic(const QString& text)
{
    static const QRegularExpression kCyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    return text.contains(kCyrillic);
}

// The log line of each kind of event: the command, the index and the codes in their places,
// the frame as its bytes.
TEST(LinkLogLines, EachKindKeepsItsFormat)
{
    // Builds a bare event for the line checks below. The command is cut to one byte, and the
    // default index of -1 leaves the index out, so the cases show "( 0)" beside "(155: 2)", where
    // the index is padded to two places.
    const auto event = [](LinkEventKind kind, int command, int index = -1, int code = 0,
                          int count = 0)
    {
        LinkEvent e;
        e.kind = kind;
        e.command = static_cast<std::uint8_t>(command);
        e.index = index;
        e.code = code;
        e.count = count;
        return e;
    };
    // Adds the frame's raw bytes to the event; the expected lines show each byte as two lowercase
    // hex digits followed by a space.
    const auto framed = [&](LinkEventKind kind, int command, std::vector<std::uint8_t> frame,
                            int index = -1, int code = 0)
    {
        LinkEvent e = event(kind, command, index, code);
        e.frame = std::move(frame);
        return e;
    };
    // The names in differing must come out in parentheses, in the same order, after the reason's
    // text.
    LinkEvent ended = event(LinkEventKind::JobEnded, 0);
    ended.job = JobKind::WriteParams;
    ended.outcome = JobOutcome::NotConfirmed;
    ended.reason = WriteReason::Differs;
    ended.differing = {"displacerMass", "liquidDensity"};
    LinkEvent moved = event(LinkEventKind::JobEnded, 0);
    moved.job = JobKind::ChangeAddress;
    moved.outcome = JobOutcome::NotConfirmed;
    moved.reason = WriteReason::NoAnswerAtNewAddress;
    moved.address = 5;
    // Count 2 and total 3 become "запись 2 из 3". The differing names "point 3", "block" and
    // "point 7" are expected regrouped as "блок, точки 3, 7", with the block first and the points
    // merged.
    LinkEvent rewrite = event(LinkEventKind::Rewrite, 0, -1, 0, 2);
    rewrite.job = JobKind::SaveCalibration;
    rewrite.differing = {"point 3", "block", "point 7"};
    rewrite.total = 3;
    // The found and expected identity bytes differ only in their last byte, and the line must show
    // both sequences in full.
    LinkEvent other = event(LinkEventKind::OtherGauge, 0);
    other.address = 2;
    other.found = {0xe0, 0xe1, 0x01, 0x92, 0x77};
    other.expected = {0xe0, 0xe1, 0x01, 0x92, 0x05};
    LinkEvent lost = event(LinkEventKind::PortLost, 0);
    // ENODEV is expected to show as the system's "No such device" text with its number, 19, after
    // the Russian "device disconnected" words.
    lost.port = {PortErrorKind::Disconnected, "/dev/ttyUSB0", ENODEV};
    // The tail after each frame tells the cases apart: Received and Undecoded end in "[OK]", a
    // failed check byte ends in "[сбой КС]", and a garbled request shows its code in hex, so 0x82
    // reads "[код 0x82]".
    const std::vector<std::pair<LinkEvent, std::string>> cases = {
        {framed(LinkEventKind::Sent, 0, {0x02, 0x83, 0x00, 0x00, 0x81}),
         "Отправка ( 0) --> 02 83 00 00 81 "},
        {framed(LinkEventKind::Sent, 155, {0x9b}, 2), "Отправка (155: 2) --> 9b "},
        {framed(LinkEventKind::Sent, 154, {0x9a}, 12), "Отправка (154:12) --> 9a "},
        {framed(LinkEventKind::Received, 13, {0x0d}), "Получено (13) <-- 0d  [OK]"},
        {framed(LinkEventKind::Undecoded, 153, {0x99}), "Ошибка (153) <-- 99  [OK]"},
        {framed(LinkEventKind::CheckByteFailed, 0, {0x06}), "Сбой КС  ( 0) <-- 06  [сбой КС]"},
        {framed(LinkEventKind::GarbledRequest, 12, {0x86}, -1, 0x82),
         "Прибор получил запрос с ошибкой (12) <-- 86  [код 0x82]"},
        {event(LinkEventKind::Refused, 154, 7, 7), "Команда 154:7 отклонена прибором: код 7"},
        {event(LinkEventKind::Refused, 158, -1, 16), "Команда 158 отклонена прибором: код 16"},
        {event(LinkEventKind::GivenUp, 155, 3, 0, 3), "Команда 155:3 пропущена: 3 отказа подряд"},
        {event(LinkEventKind::OtherPoint, 155, 4, 0, 6), "Команда 155:4: прибор ответил точкой 6"},
        {ended, "Параметры не подтверждены прибором: после записи в приборе другие значения "
                "(displacerMass, liquidDensity)"},
        {moved, "Адрес опроса 5 не подтвержден: прибор не ответил по новому адресу"},
        {rewrite, "Градуировка в приборе отличается от записанной (блок, точки 3, 7): запись 2 "
                  "из 3"},
        {other, "По адресу опроса 2 отвечает другой прибор (e0 e1 01 92 77 вместо e0 e1 01 92 "
                "05): ничего не записано, прибор читается заново"},
        {lost, "Связь с портом потеряна: Порт /dev/ttyUSB0: устройство отключено: No such device "
               "(errno 19)"},
    };
    for (const auto& [e, line] : cases)
        EXPECT_EQ(LinkLogLine(e), line);
}

// Only one text is shown for a set of bits, and it is the first named kind found in the order
// InputOverflow, Overrun, Parity, Frame, Break. For example, Parity|Frame|Break gives the parity
// text, 0x0100 alone gives the catch-all text, and 0 gives an empty string.
TEST(LineErrors, FirstKindInOrderPicksTheText)
{
    const struct
    {
        unsigned bits;
        const char* text;
    } cases[] = {
        {0, ""},
        {LineError::InputOverflow, "Переполнение входного буфера "},
        {LineError::Overrun, "Переполнение буфера на один символ. Следующий байт будет потерян. "},
        {LineError::Parity, "Аппаратная ошибка чётности. "},
        {LineError::Frame, "Аппаратная ошибка кадра. "},
        {LineError::Break, "Аппаратная ошибка обрыва. "},
        {0x0100, "Какие-то другие ошибки. "},
        {LineError::Parity | LineError::Frame | LineError::Break, "Аппаратная ошибка чётности. "},
        {LineError::Overrun | LineError::Parity, "Переполнение буфера на один символ. Следующий "
                                                 "байт будет потерян. "},
        {LineError::Frame | 0x0100, "Аппаратная ошибка кадра. "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineErrorRussian(c.bits), c.text) << c.bits;
}

// In English every text is the translation's, with the particulars kept; in Russian each is
// the program's own words. The log's lines stay Russian in both.
TEST(LinkTextsInEnglish, ParticularsKeptNoRussianLeft)
{
    App();
    // The text is kept as a function so that it is built only after each language's translators
    // are in place; details lists the substrings that the text must contain.
    struct Said
    {
        std::function<QString()> text;
        std::vector<std::string> details;
    };
    const std::string device = "/dev/ttyUSB9";
    // Wraps one advice sentence about the same device into the list that PortAdviceText takes.
    const auto sentence = [&](AdviceKind kind, int pid = 0, const std::string& group = {},
                              std::vector<PortHolder> holders = {})
    { return std::vector<AdviceSentence>{{kind, device, pid, group, std::move(holders)}}; };
    std::vector<Said> said;
    // Of these statuses, only 57 must show its own number; an empty detail is found in any text,
    // so it adds no check.
    for (int status : {0, 10, 91, 92, 93, 94, 57})
        said.push_back({[status] { return LinkStatusText(static_cast<LinkStatus>(status)); },
                        {status == 57 ? "57" : ""}});
    // Walks every reason from 1 up to the last one by its number. None, which is 0, is checked at
    // the end, where it must give an empty text.
    for (int reason = 1; reason <= static_cast<int>(WriteReason::OtherAtNewAddress); ++reason)
        said.push_back({[reason] { return WriteReasonText(static_cast<WriteReason>(reason)); }, {}});
    // Only the port error kinds numbered above 3 must name the device in their text.
    for (int kind = 1; kind <= static_cast<int>(PortErrorKind::Disconnected); ++kind)
        said.push_back({[kind, device]
                        { return PortErrorText({static_cast<PortErrorKind>(kind), device, EIO}); },
                        {kind > 3 ? device : ""}});
    // The capture by reference reaches sentence and device, which live until the test ends, so the
    // closures can be run inside the language loop.
    for (int kind = 0; kind <= static_cast<int>(AdviceKind::InGroupStillDeniedShort); ++kind)
        said.push_back(
            {[&, kind]
             {
                 return PortAdviceText(sentence(static_cast<AdviceKind>(kind), 4242, "uucp",
                                                {{300, "minicom"}, {301, "cu"}}));
             },
             {}});
    said.push_back({[] { return OldFirmwareText({13, 14}); }, {"1.3", "1.4"}});
    said.push_back({[] { return LogFolderErrorText("/home/u/Documents"); }, {"/home/u/Documents"}});
    // The same closures run under each language in turn. Russian texts must contain Cyrillic
    // letters and English texts must contain none, which catches any text left untranslated.
    for (const Language language : {Language::Russian, Language::English})
    {
        // The test stops here if the translators fail to install, since every check after it would
        // then test the wrong language.
        ASSERT_TRUE(InstallTranslators(language));
        for (const Said& s : said)
        {
            const QString shown = s.text();
            SCOPED_TRACE(shown.toStdString());
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_EQ(HasCyrillic(shown), language == Language::Russian);
            for (const std::string& detail : s.details)
                EXPECT_TRUE(shown.contains(QString::fromStdString(detail))) << detail;
        }
    }
    // With the translators removed, empty input (no reason, no port error, no advice) must still
    // give an empty string rather than some text.
    RemoveTranslators();
    EXPECT_EQ(WriteReasonText(WriteReason::None), QString());
    EXPECT_EQ(PortErrorText({}), QString());
    EXPECT_EQ(PortAdviceText({}), QString());
}

} // namespace
