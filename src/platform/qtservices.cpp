// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qtservices.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace platform {

namespace {

// Callers break lines with LF, CR, CR LF or LF CR (the close prompt); each pair is one break.
QString displayText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\n') && ch != QLatin1Char('\r')) {
            shown.append(ch);
            continue;
        }
        shown.append(QLatin1Char('\n'));
        if (i + 1 < text.size() && text.at(i + 1) != ch
            && (text.at(i + 1) == QLatin1Char('\n') || text.at(i + 1) == QLatin1Char('\r')))
            ++i;
    }
    return shown;
}

} // namespace

QtServices::QtServices() = default;
QtServices::~QtServices() = default;

int QtServices::messageBox(const QString &text, int style, const QString &title)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(displayText(text));
    box.setTextFormat(Qt::PlainText);
    box.setIcon((style & kExclamation) == kExclamation ? QMessageBox::Warning : QMessageBox::NoIcon);

    if ((style & 7) == kYesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
    }

    switch (box.exec()) {
    case QMessageBox::Yes:
        return kResultYes;
    case QMessageBox::No:
        return kResultNo;
    case QMessageBox::Cancel:
        return kResultCancel;
    default:
        return (style & 7) == kYesNoCancel ? kResultCancel : kResultOk;
    }
}

QString QtServices::clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void QtServices::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QStringList QtServices::displayFonts()
{
    return QFontDatabase::families();
}

void QtServices::setWaitCursor(bool wait)
{
    // Nested guards share one override so the pointer comes back only with the outermost.
    if (wait) {
        if (m_waitDepth++ == 0)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_waitDepth > 0 && --m_waitDepth == 0) {
        QGuiApplication::restoreOverrideCursor();
    }
}

void QtServices::bringToFront(QWidget *window)
{
    if (window)
        window->raise();
}

} // namespace platform
