// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <string_view>

// The text area of a document window: a plain single-byte text, one character per byte of the
// file, with the selection properties the editor's commands work through.
class TextArea final : public QsciScintilla
{
    Q_OBJECT

public:
    explicit TextArea(QWidget *parent = nullptr);

    // The whole text as held. Setting it empties the undo history.
    QByteArray text() const;
    void setText(const QByteArray &bytes);
    int length() const;

    // Direct view of the text in the widget's buffer; valid until the next change.
    std::string_view view() const;

    // The lower end of the selection, or the caret; setting it leaves nothing selected.
    int selStart() const;
    void setSelStart(int position);

    int selLength() const;
    void setSelLength(int length);

    // Replaces the selection (or inserts at the caret) and leaves the caret after it.
    QByteArray selText() const;
    void setSelText(const QByteArray &bytes);

    // Byte-exact clipboard transfer: the clipboard holds the text's Latin-1 code points.
    void copy() override;
    void cut() override;
    void paste() override;

signals:
    void focusReceived();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QMimeData *toMimeData(const QByteArray &text, bool rectangular) const override;

private:
    void unbindClipboardKeys();
};

// Latin-1 conversions between the text area's bytes and the desktop's text.
QString latin1Text(const QByteArray &bytes);
QByteArray latin1Bytes(const QString &text); // characters beyond Latin-1 become '?'
