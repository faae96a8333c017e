#include "windows/ProgressWindow.h"

#include "widgets/ControlIds.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace dorvane::windows
{

ProgressWindow::ProgressWindow(core::SettingsStore profile) : profile_(std::move(profile)) {}

ProgressWindow::~ProgressWindow()
{
    DestroyWindow();
}

bool ProgressWindow::Create(QWidget* parent, const QString& caption)
{
    if (exists_)
        return true;
    parent_ = parent;
    caption_ = caption;
    // A dialog frame owned by the parent, on top, with a caption bar but no close box.
    setParent(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(caption);
    setCursor(Qt::BusyCursor);

    if (text_ == nullptr)
    {
        const QFont messageFont = QApplication::font("QMessageBox");
        text_ = new QLabel(this);
        text_->setObjectName(widgets::ControlName(kTextId));
        text_->setTextFormat(Qt::PlainText);
        text_->setWordWrap(false);
        text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        text_->setFont(messageFont);
        bar_ = new QProgressBar(this);
        bar_->setObjectName(widgets::ControlName(kBarId));
        bar_->setTextVisible(false);
        cancelButton_ = new QPushButton(cancelLabel_, this);
        cancelButton_->setObjectName(widgets::ControlName(kCancelId));
        cancelButton_->setFont(messageFont);
        cancelButton_->setAutoDefault(false);
        connect(cancelButton_, &QPushButton::clicked, this, &ProgressWindow::Cancel);
    }
    bar_->setRange(lower_, upper_);
    bar_->setValue(barPosition_);

    LayOut();
    exists_ = true;
    const bool centred = !PlaceOnScreen(parent);
    ShowWithoutActivating();
    // The frame's size is known only once the window is up; centre again with it.
    if (centred)
        CentreOver(parent);
    return true;
}

bool ProgressWindow::BeginModal(QWidget* parent, const QString& caption)
{
    if (!exists_ && !Create(parent, caption))
        Create(parent, QStringLiteral("Progress"));
    if (!exists_)
        return false;
    // Qt gives modality only to a hidden window; the parent keeps running its timers but
    // takes no input until the wait ends.
    const bool shown = isVisible();
    if (shown)
        hide();
    setWindowModality(Qt::ApplicationModal);
    if (shown)
        ShowWithoutActivating();
    modal_ = true;
    setEnabled(true);
    return true;
}

void ProgressWindow::LayOut()
{
    const QFontMetrics metrics(text_->font());
    const int edgeX = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int edgeY = edgeX;

    // Text area: ten pixels in, 390 wide and as high as its number of lines.
    QStringList lines;
    for (int i = 0; i < textLines_; ++i)
        lines << QStringLiteral("M");
    const int textHeight = metrics
                               .boundingRect(QRect(10, 10, 360, 110), Qt::AlignLeft | Qt::AlignTop,
                                             lines.join(QLatin1Char('\n')))
                               .height();
    const QRect textRect(10, 10, 390, textHeight);

    // Cancel button: its label and two spaces wide, under the text area's right edge.
    const QString label = cancelLabel_ + QStringLiteral("  ");
    QRect buttonRect(0, 0, 4 * edgeX + metrics.horizontalAdvance(label),
                     3 * edgeY + metrics.height());
    buttonRect.moveRight(textRect.right());
    buttonRect.moveTop(textRect.bottom() + 1 + 10);

    // Bar: from the text's left edge to ten pixels short of the button, inside its height.
    const QRect barRect(QPoint(textRect.left(), buttonRect.top() + edgeY),
                        QPoint(buttonRect.left() - 10 - 1, buttonRect.bottom() - edgeY));

    setFixedSize(textRect.width() + 20, textRect.height() + buttonRect.height() + 30);
    bar_->setGeometry(barRect);
    cancelButton_->setGeometry(buttonRect);
    text_->setGeometry(textRect);
}

bool ProgressWindow::PlaceOnScreen(QWidget* parent)
{
    const int x = savePosition_
                      ? profile_.GetProfileInt(core::kProgressSection, core::kProgressXEntry, -1)
                      : -1;
    const int y = savePosition_
                      ? profile_.GetProfileInt(core::kProgressSection, core::kProgressYEntry, -1)
                      : -1;
    if (x >= 0 && y >= 0 && QGuiApplication::screenAt(QPoint(x, y)) != nullptr)
    {
        move(x, y);
        return true;
    }
    CentreOver(parent);
    return false;
}

void ProgressWindow::CentreOver(QWidget* parent)
{
    // Centred over the parent, kept on the parent's screen.
    QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect over = parent != nullptr ? parent->frameGeometry() : screen->availableGeometry();
    QRect placed(QPoint(0, 0), frameGeometry().size());
    placed.moveCenter(over.center());
    const QRect area = screen->availableGeometry();
    placed.moveLeft(
        std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
    placed.moveTop(
        std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
    move(placed.topLeft());
}

void ProgressWindow::ShowWithoutActivating()
{
    if (!isVisible())
        show();
}

void ProgressWindow::SetRange(int lower, int upper)
{
    lower_ = lower;
    upper_ = upper;
    if (exists_)
        bar_->setRange(lower, upper);
}

void ProgressWindow::SetStep(int step)
{
    // Remembered only: the owner moves the bar with SetPosition.
    step_ = step;
}

int ProgressWindow::SetPosition(int position)
{
    if (!exists_)
        return lastPosition_;
    ShowWithoutActivating();
    lastPosition_ = position;
    const int percent = upper_ > lower_
                            ? static_cast<int>(static_cast<long long>(position) * 100 /
                                               (static_cast<long long>(upper_) - lower_))
                            : 0;
    if (percent != lastPercent_)
    {
        lastPercent_ = percent;
        setWindowTitle(QStringLiteral("%1 [%2%]").arg(caption_).arg(percent));
    }
    const int previous = barPosition_;
    barPosition_ = std::clamp(position, std::min(lower_, upper_), std::max(lower_, upper_));
    bar_->setValue(barPosition_);
    return previous;
}

void ProgressWindow::SetBodyText(const QString& text)
{
    if (!exists_)
        return;
    QString body = text.left(kProgressBodyTextMaxChars);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text_->setText(body);
}

void ProgressWindow::Cancel()
{
    cancelled_ = true;
    if (isVisible())
        hide();
    // A modal window is closed outright: it ends without saving its position.
    if (modal_)
        exists_ = false;
    if (parent_ != nullptr)
    {
        parent_->raise();
        parent_->activateWindow();
    }
    emit cancelled();
}

void ProgressWindow::DestroyWindow()
{
    if (savePosition_ && exists_)
    {
        profile_.WriteProfileInt(core::kProgressSection, core::kProgressXEntry, pos().x());
        profile_.WriteProfileInt(core::kProgressSection, core::kProgressYEntry, pos().y());
    }
    if (isVisible())
        hide();
    if (modal_)
    {
        modal_ = false;
        setWindowModality(Qt::NonModal);
    }
    exists_ = false;
}

void ProgressWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
    {
        Cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProgressWindow::closeEvent(QCloseEvent* event)
{
    // No close box, but the desktop can still ask (Alt+F4): treat it as Cancel.
    event->ignore();
    if (exists_)
        Cancel();
}

} // namespace dorvane::windows
