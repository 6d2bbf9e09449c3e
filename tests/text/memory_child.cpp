// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one large load or paste with little address space left, beside a document with unsaved
// text, and prints what the user would see: the messages, the documents, that document's text
// (as a digest).
#include "editorfixture.h"
#include "files/textfile.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/textarea.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <sys/resource.h>

namespace {

qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').constFirst().toLongLong() * 1024;
    }
    return -1;
}

QString digest(const QByteArray &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

void print(const char *what, const QString &value)
{
    std::printf("%s: %s\n", what, value.toUtf8().constData());
}

} // namespace

// Arguments: "load" or "load ahead" PATH HEADROOM_MIB, or "paste" or "delete" SIZE_MIB HEADROOM_MIB.
// A load ahead reads the file as the first one named on the command line is read.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    EditorFixture editor;
    frmNotePad *other = editor.active();
    if (!other)
        return 3;
    QTest::keyClicks(other->Text1, QStringLiteral("unsaved"));

    const QString kind = args.at(1);
    const bool load = kind.startsWith(QLatin1String("load"));
    if (!load) {
        // Short lines, made before the limit: the clipboard holds them already. For a deletion
        // they are pasted and selected.
        const QString line = QStringLiteral(PASTED_LINE);
        editor.platform.clipboard = line.repeated(int(args.at(2).toLongLong() * 1024 * 1024 / line.size()));
        if (kind == QLatin1String("delete")) {
            other->Text1->paste();
            other->Text1->SendScintilla(QsciScintillaBase::SCI_SELECTALL);
        }
    }
    const rlim_t limit = rlim_t(addressSpaceInUse() + args.at(3).toLongLong() * 1024 * 1024);
    const rlimit space{limit, limit};
    if (setrlimit(RLIMIT_AS, &space) != 0)
        return 4;

    if (kind == QLatin1String("load ahead"))
        files::PreloadDocument(args.at(2));
    if (load)
        files::LoadDocument(args.at(2));
    else if (kind == QLatin1String("paste"))
        other->Text1->paste();
    else
        QTest::keyClick(other->Text1, Qt::Key_Delete);
    editor.platform.clipboard.clear();

    for (const ScriptedPlatform::Message &message : editor.platform.messages)
        print("message", message.text);
    print("documents", QString::number(editor.frame()->documentWindows().size()));
    print("other", digest(other->Text1->text()));
    // The program goes on: the document still takes keys.
    other->Text1->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClicks(other->Text1, QStringLiteral("!"));
    print("typed", digest(other->Text1->text()));
    return 0;
}
