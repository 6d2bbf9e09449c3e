// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's own floor for start-up and idle memory: a main window with a workspace and a
// one-item menu, and with "--text" one plain QsciScintilla child in it, as our frame starts with
// one document window. Measured by the same probe as the editor.
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow frame;
    auto *area = new QMdiArea;
    frame.setCentralWidget(area);
    frame.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
    if (QApplication::arguments().contains(QStringLiteral("--text")))
        area->addSubWindow(new QsciScintilla)->show();
    frame.resize(800, 600);
    frame.show();
    return QApplication::exec();
}
