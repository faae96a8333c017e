// The small controls the windows share: the packed-ASCII input rule of the message field and
// the yes/no question, its buttons, its default and its answers.

#include "support/IsolatedTestApp.h"
#include "support/MessageBoxAnswerer.h"
#include "widgets/PackedAsciiValidator.h"
#include "widgets/Question.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using namespace dorvane::test;
using namespace dorvane::widgets;

namespace
{

// Each case validates the whole typed text with the cursor at its end; validate may rewrite the
// text in place, so the kept text is compared only where after is given, the Acceptable cases.
TEST(PackedAsciiValidatorTest, UpperCasesLettersAndRefusesWhatThePackedSetLacks)
{
    struct Case
    {
        const char* typed;
        QValidator::State state;
        const char* after; // the text as the field keeps it
    };
    const Case cases[] = {
        {"", QValidator::Acceptable, ""},
        {"TANK 7", QValidator::Acceptable, "TANK 7"},
        {"tank b-2", QValidator::Acceptable, "TANK B-2"},
        {"@[\\]^_ ?", QValidator::Acceptable, "@[\\]^_ ?"},
        {"tank{", QValidator::Invalid, nullptr},     // '{' has no packed code
        {"a`b", QValidator::Invalid, nullptr},       // nor has '`'
        {"РЕЗЕРВУАР", QValidator::Invalid, nullptr}, // Cyrillic
        {"TAB\tX", QValidator::Invalid, nullptr},
    };
    const PackedAsciiValidator validator;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        QString text = QString::fromUtf8(c.typed);
        int position = static_cast<int>(text.size());
        // validate takes both the text and the position by reference; for example "tank b-2" comes
        // back as "TANK B-2", still Acceptable.
        EXPECT_EQ(validator.validate(text, position), c.state);
        if (c.after != nullptr)
        {
            EXPECT_EQ(text, QString::fromUtf8(c.after));
        }
    }
}

// Presses the button with this text on the first question that comes up.
void PressLater(const QString& text)
{
    // The zero-delay timer queues the press for the event loop, which runs while the modal box is
    // open; it has to be queued before AskYesNo is called, because that call does not return until
    // the box is answered.
    QTimer::singleShot(0,
                       [text]
                       {
                           auto* box =
                               qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                           // ASSERT_NE inside a void lambda returns only from the lambda, so a
                           // missing box fails the test and presses nothing.
                           ASSERT_NE(box, nullptr);
                           // Texts are compared exactly, so the case of the text given here must
                           // match the button text passed to AskYesNo.
                           for (QAbstractButton* button : box->buttons())
                               if (button->text() == text)
                                   button->click();
                       });
}

TEST(AskYesNoTest, TrueOnlyForYesAndNoIsTheDefault)
{
    IsolatedTestApp();
    QWidget parent;
    {
        // Esc (the box rejected) answers "no".
        MessageBoxAnswerer answerer;
        EXPECT_FALSE(AskYesNo(&parent, QStringLiteral("Градуировка"),
                              QStringLiteral("Градуировка не сохранена в прибор. Закрыть?"),
                              QStringLiteral("Да"), QStringLiteral("Нет")));
        ASSERT_EQ(answerer.seen.size(), 1u);
        const MessageBoxAnswerer::Seen& box = answerer.seen[0];
        EXPECT_EQ(box.title, QStringLiteral("Градуировка"));
        EXPECT_EQ(box.text, QStringLiteral("Градуировка не сохранена в прибор. Закрыть?"));
        EXPECT_EQ(box.icon, QMessageBox::Question);
        EXPECT_EQ(box.parent, &parent);
        EXPECT_EQ(box.buttonTexts, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
        // With No as the default, pressing Enter on the box answers no, as Esc does.
        EXPECT_EQ(box.defaultButton, QStringLiteral("Нет"));
    }
    // The answerer's scope has ended, so these two boxes are answered by the queued clicks, one
    // for each button, checking that Yes maps to true and No to false.
    PressLater(QStringLiteral("Yes"));
    EXPECT_TRUE(AskYesNo(&parent, QStringLiteral("T"), QStringLiteral("Leave?"),
                         QStringLiteral("Yes"), QStringLiteral("No")));
    PressLater(QStringLiteral("No"));
    EXPECT_FALSE(AskYesNo(&parent, QStringLiteral("T"), QStringLiteral("Leave?"),
                          QStringLiteral("Yes"), QStringLiteral("No")));
}

} // namespace
