#pragma once

#include "core/Language.h"
#include "support/MessageBoxAnswerer.h"
#include "support/QtWaitUntil.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

class QApplication;
class QWidget;

namespace dorvane::test
{

// The one application object of a test program, made on first use. The per-user folders
// (XDG_CONFIG_HOME, the documents folder) point into a temporary folder of this program, so
// the default settings stores and the log never reach the user's own files.
QApplication& TestApp();
// The configuration folder the default settings stores write into.
QString TestConfigFolder();

// The windows made while it lives speak this language (Russian: the sources' own texts, as
// in every test that does not ask for another).
class LanguageScope
{
public:
    explicit LanguageScope(dorvane::core::Language language);
    ~LanguageScope();
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

// Both languages the windows speak, for tests run in each.
inline constexpr dorvane::core::Language kLanguages[] = {dorvane::core::Language::Russian,
                                                        dorvane::core::Language::English};
// What a picture's name gets for the language: "" for Russian, "_en" for English.
QString LanguageSuffix(dorvane::core::Language language);

// A fixture base that makes the application object before any member widget is built.
class WidgetTest : public ::testing::Test
{
protected:
    WidgetTest() { TestApp(); }
};

} // namespace dorvane::test
