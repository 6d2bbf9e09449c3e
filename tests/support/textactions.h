// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What is done to a text area, and whether it changes the text: the text area's change notice
// and the document's modified mark follow the same rule.

#include "text/textarea.h"

#include <QFont>
#include <QTest>

// Rows: the action (as textAction runs it) and whether the text changes. The text is "one two"
// with the caret after "one" and a typed "!" to undo.
inline void addTextActionRows()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("changes");
    QTest::newRow("typing") << QStringLiteral("type") << true;
    QTest::newRow("Backspace") << QStringLiteral("backspace") << true;
    QTest::newRow("Enter") << QStringLiteral("enter") << true;
    QTest::newRow("program sets the text") << QStringLiteral("settext") << true;
    QTest::newRow("replacing the selection") << QStringLiteral("seltext") << true;
    QTest::newRow("undo") << QStringLiteral("undo") << true;
    QTest::newRow("moving the caret") << QStringLiteral("move") << false;
    QTest::newRow("selecting") << QStringLiteral("select") << false;
    QTest::newRow("changing the font") << QStringLiteral("font") << false;
}

inline void prepareForTextAction(TextArea &text)
{
    text.setText("one two");
    text.setSelStart(3);
    QTest::keyClicks(&text, "!"); // something to undo
}

inline void textAction(TextArea &text, const QString &action)
{
    if (action == QLatin1String("type"))
        QTest::keyClicks(&text, "x");
    else if (action == QLatin1String("backspace"))
        QTest::keyClick(&text, Qt::Key_Backspace);
    else if (action == QLatin1String("enter"))
        QTest::keyClick(&text, Qt::Key_Return);
    else if (action == QLatin1String("settext"))
        text.setText("other");
    else if (action == QLatin1String("seltext"))
        text.setSelText("inserted");
    else if (action == QLatin1String("undo"))
        text.undo();
    else if (action == QLatin1String("move"))
        QTest::keyClick(&text, Qt::Key_Right);
    else if (action == QLatin1String("select"))
        text.setSelLength(2);
    else if (action == QLatin1String("font"))
        text.setFont(QFont(QStringLiteral("DejaVu Serif")));
    else
        QFAIL(qPrintable(QStringLiteral("no action ") + action));
}
