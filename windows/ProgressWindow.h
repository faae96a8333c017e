#pragma once

#include "core/SettingsStore.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace dorvane::windows
{

// A small window over the main window while the link's queue drains: body text, progress
// bar and a Cancel button, its percentage in the caption, always on top and without a close
// box. While pseudo-modal the rest of the program takes no input. It remembers where the user
// left it ("X" and "Y" in the per-application profile) and comes back there, or centred over
// its parent when that place is unknown or on no screen. One object serves one wait.
class ProgressWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCancelId = 10;
    static constexpr int kTextId = 11;
    static constexpr int kBarId = 12;

    explicit ProgressWindow(core::SettingsStore profile = core::SettingsStore::ApplicationProfile());
    ~ProgressWindow() override; // runs DestroyWindow

    // Builds, places and shows the window (without taking the focus).
    bool Create(QWidget* parent, const QString& caption);
    // Creates the window when it does not exist yet, then blocks input to every other window.
    bool BeginModal(QWidget* parent, const QString& caption = QStringLiteral("Progress"));

    void SetRange(int lower, int upper);
    void SetStep(int step);
    // Moves the bar and, when the percentage changes, the caption ("<caption> [n%]").
    // Returns the bar's previous position; without a window only the last position.
    int SetPosition(int position);
    // Up to 512 characters; CR LF breaks a line.
    void SetBodyText(const QString& text);

    bool IsCancelled() const { return cancelled_; }
    // The Cancel button, Esc and a close request: hides the window and, when modal, ends it
    // without saving its position; the parent comes to the front.
    void Cancel();
    // Saves the position (when the window still exists and saving is on) and ends the window.
    void DestroyWindow();

    bool WindowExists() const { return exists_; }
    void SetSavePosition(bool save) { savePosition_ = save; }
    void SetCaptionText(const QString& caption) { caption_ = caption; }
    const QString& CaptionText() const { return caption_; }

signals:
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LayOut();
    // At the saved place when it is on a screen (true), else centred over the parent.
    bool PlaceOnScreen(QWidget* parent);
    void CentreOver(QWidget* parent);
    void ShowWithoutActivating();

    core::SettingsStore profile_;
    QPointer<QWidget> parent_;
    QLabel* text_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancelButton_ = nullptr;

    bool exists_ = false; // created and not yet ended by DestroyWindow or a modal Cancel
    bool cancelled_ = false;
    bool modal_ = false;
    bool savePosition_ = true; // the position is read from and written to the profile
    int lastPosition_ = 0;
    int lastPercent_ = 0;
    int barPosition_ = 0;
    int step_ = 1;
    int upper_ = 100;
    int lower_ = 0;
    int textLines_ = 4; // height of the text area in lines
    QString caption_ = QStringLiteral("Progress");
    QString cancelLabel_ = QStringLiteral(" Cancel ");
};

inline constexpr int kProgressBodyTextMaxChars = 512;

} // namespace dorvane::windows
