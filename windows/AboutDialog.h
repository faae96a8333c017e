#pragma once

#include "widgets/TemplateDialog.h"

namespace dorvane::windows
{

// The box "О программе": the program's name and its version ("версия 0.5").
class AboutDialog : public widgets::TemplateDialog
{
    Q_OBJECT

public:
    static constexpr int kVersionId = 1048;

    explicit AboutDialog(QWidget* parent = nullptr);
};

inline constexpr const char* kAboutVersionFormat =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "версия %1");

} // namespace dorvane::windows
