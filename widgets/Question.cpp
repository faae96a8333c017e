#include "widgets/Question.h"

#include <QMessageBox>
#include <QPushButton>

namespace dorvane::widgets
{

bool AskYesNo(QWidget* parent, const QString& title, const QString& text, const QString& yes,
              const QString& no)
{
    // NoButton leaves only the two buttons added below, with the caller's texts.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton* yesButton = box.addButton(yes, QMessageBox::YesRole);
    QPushButton* noButton = box.addButton(no, QMessageBox::NoRole);
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    // Any answer other than a click on the yes button, including the escape button, gives false.
    return box.clickedButton() == yesButton;
}

} // namespace dorvane::widgets
