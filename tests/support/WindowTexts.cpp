/*
 * Gathers the texts a window shows from its title and from buttons, labels, group boxes, tabs, and
 * table and tree headers found by findChildren among all descendants, then keeps only those with a
 * Cyrillic letter.
 */
#include "support/WindowTexts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace dorvane::test
{

QStringList CyrillicWindowTexts(const QWidget* window)
{
    // U+0400 to U+04FF is the basic Cyrillic block; the pattern is static, so it is compiled once
    // for all calls.
    static const QRegularExpression kCyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    QStringList texts{window->windowTitle()};
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    for (const QGroupBox* box : window->findChildren<QGroupBox*>())
        texts << box->title();
    for (const QTabWidget* tabs : window->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    for (const QTableWidget* table : window->findChildren<QTableWidget*>())
        for (int i = 0; i < table->columnCount(); ++i)
            if (const QTableWidgetItem* item = table->horizontalHeaderItem(i))
                texts << item->text();
    for (const QTreeWidget* tree : window->findChildren<QTreeWidget*>())
        for (int i = 0; i < tree->columnCount(); ++i)
            texts << tree->headerItem()->text(i);
    // filter keeps an entry when the pattern matches anywhere in it, so a single Cyrillic letter
    // among Latin ones is enough to keep the text.
    return texts.filter(kCyrillic);
}

} // namespace dorvane::test
