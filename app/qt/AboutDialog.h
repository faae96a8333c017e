#pragma once

#include "widgets/TemplateDialog.h"

// The box "О программе": the program's name and its version ("версия 0.5").
class AboutDialog : public TemplateDialog
{
    Q_OBJECT

public:
    static constexpr int kVersionId = 1048;

    explicit AboutDialog(QWidget* parent = nullptr);
};

inline constexpr const char* kAboutVersionFormat = QT_TRANSLATE_NOOP("AboutDialog", "версия %1");
