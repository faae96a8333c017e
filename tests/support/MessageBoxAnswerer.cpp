/*
 * Saves window pictures on request and answers modal message boxes from a timer. Each millisecond
 * it looks at the active modal widget; a visible QMessageBox is recorded, pictured if it is the
 * first, and closed with OK or by reject.
 */
#include "support/MessageBoxAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPushButton>

namespace dorvane::test
{

QString SaveShot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("DORVANE_SHOT_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    return window->grab().save(path) ? path : QString();
}

MessageBoxAnswerer::MessageBoxAnswerer(QString shotName) : shotName_(std::move(shotName))
{
    connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::Answer);
    // A 1 ms timer also fires inside the box's own exec() loop, so boxes that block the test still
    // get answered.
    timer_.start(1);
}

void MessageBoxAnswerer::Answer()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Ticks with no box, or with a box not yet shown, do nothing.
    if (box == nullptr || !box->isVisible())
        return;
    // An empty seen marks the first box answered.
    if (seen.empty() && !shotName_.isEmpty())
        SaveShot(box, shotName_);
    QStringList buttonTexts;
    for (const QAbstractButton* button : box->buttons())
        buttonTexts << button->text();
    seen.push_back({box->windowTitle(), box->text(), box->icon(),
                    static_cast<int>(box->buttons().size()),
                    box->button(QMessageBox::Ok) != nullptr, box->parentWidget(), buttonTexts,
                    box->defaultButton() != nullptr ? box->defaultButton()->text() : QString()});
    // A box without OK is rejected rather than left open, so the test's exec() call returns.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->reject();
}

} // namespace dorvane::test
