#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

class QWidget;

namespace dorvane::test
{

// Saves a picture of the window as <name>.png in the folder named by DORVANE_SHOT_DIR (made
// when missing); does nothing when the variable is not set. Returns the file's path or empty.
QString SaveShot(QWidget* window, const QString& name);

// Answers every message box that comes up while it lives with its OK button (a box without one
// is rejected: its escape button answers), keeping what each one showed.
class MessageBoxAnswerer : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        int buttonCount;
        bool hasOk;
        QWidget* parent;
        QStringList buttonTexts;
        QString defaultButton; // the default button's text
    };

    // shotName: when not empty, the first box is also saved as a picture under that name.
    explicit MessageBoxAnswerer(QString shotName = {});

    std::vector<Seen> seen;

private:
    void Answer();

    QTimer timer_;
    QString shotName_;
};

} // namespace dorvane::test
