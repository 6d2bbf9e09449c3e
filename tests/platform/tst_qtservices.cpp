// SPDX-License-Identifier: GPL-3.0-or-later
// The real message box and file dialog, driven by keys while they run modally.
#include "diskfiles.h"

#include "platform/platform.h"
#include "platform/qtservices.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

#include <unistd.h>

using platform::FileDialogVariant;

namespace {

// Runs drive on the modal window once it is up; a drive that fails leaves it rejected.
template<typename Dialog>
void whenShown(std::function<void(Dialog *)> drive)
{
    // The call under test blocks in its own event loop, so whenShown has to be called before it;
    // the zero timer then fires inside that loop, with the dialog already up. Whatever drive
    // captures by reference must outlive that blocking call.
    QTimer::singleShot(0, [drive] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "no modal dialog is up");
        // QVERIFY and QCOMPARE inside drive only return from the lambda. Without this guard a
        // failed check would leave the dialog open and the test stuck in it. A dialog that drive
        // has already closed is no longer visible, so its result is left as it was.
        const auto closer = qScopeGuard([dialog] {
            if (dialog->isVisible())
                dialog->reject();
        });
        drive(dialog);
    });
}

// The names the dialog shows at this moment, which can lag behind the disk because Qt's file
// system model fills in the background. Callers poll it with QTRY_COMPARE before relying on the
// content.
QStringList listedNames(QFileDialog *dialog)
{
    // "listView" is the object name inside Qt's own widget dialog. If it isn't found the list
    // comes back empty, which the callers see as a wrong size.
    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
    QStringList names;
    if (!view)
        return names;
    // The root index is the folder on show, so only its direct entries are counted; column 0 holds
    // the name.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names.append(view->model()->index(row, 0, root).data().toString());
    // Sorting here makes the result independent of the dialog's own order. Ignoring case puts
    // a.txt before B.TXT, where a plain sort would put the capital first.
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Null if the dialog has no child of that name; typeName checks for this before it types.
QLineEdit *nameBox(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// Types a name into the dialog and accepts it.
void typeName(QFileDialog *dialog, const QString &name)
{
    QLineEdit *edit = nameBox(dialog);
    QVERIFY(edit);
    // The box may already hold a suggested name, and clearing it makes the typed name the whole
    // entry.
    edit->clear();
    QTest::keyClicks(edit, name);
    // Return doesn't have to close the dialog: a folder name makes it enter that folder, and an
    // existing file can bring up a question. In that case this call comes back only after the
    // question is answered.
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

// Lets the variant be stored in a QVariant, which is how addColumn and QFETCH carry the value of a
// row. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FileDialogVariant)

class QtServicesTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row, not just each test function, so files
    // and state from one row don't reach the next.
    void init();
    void cleanup();

    void messageBox_data();
    void messageBox();
    void dialogFiltersListCaseInsensitively();
    void dialogNames_data();
    void dialogNames();
    void dialogStartsInLastFolderChosenFrom();
    void startFolder_data();
    void startFolder();
    void saveAsksBeforeReplacing_data();
    void saveAsksBeforeReplacing();
    void messageBoxBelongsToTheFrame();
    void waitCursorComesBackAfterNesting();
    void clipboardOffX11_data();
    void clipboardOffX11();

private:
    // Optional, so that init can build a new object for each row and cleanup can destroy it at a
    // chosen point. A folder remembered by the object in one row is gone in the next.
    std::optional<platform::QtServices> qt;
    std::optional<QTemporaryDir> dir;
    QString savedCurrent;
};

void QtServicesTest::init()
{
    qt.emplace();
    dir.emplace();
    // Taken before the switch to the temporary folder, since cleanup needs the old path to go back
    // to.
    savedCurrent = QDir::currentPath();
    QDir::setCurrent(dir->path());
    // The names cover the cases the filters and the default extension depend on: two text files
    // differing in case, another extension, no extension at all, and a folder. The list sizes
    // expected in dialogFiltersListCaseInsensitively count these entries, so adding one here
    // changes them.
    writeBytes(dir->filePath(QStringLiteral("a.txt")), "a");
    writeBytes(dir->filePath(QStringLiteral("B.TXT")), "b");
    writeBytes(dir->filePath(QStringLiteral("c.log")), "c");
    writeBytes(dir->filePath(QStringLiteral("noext")), "n");
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));
}

void QtServicesTest::cleanup()
{
    // Leave the temporary folder before dir.reset() deletes it, or the process would be left with
    // a current directory that no longer exists.
    QDir::setCurrent(savedCurrent);
    dir.reset();
    qt.reset();
}

void QtServicesTest::messageBox_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("press"); // a key name or "click:<button text>"
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("buttons");

    // With OK as the only button, Escape has to give the OK result too.
    QTest::newRow("OK, Escape") << 0 << "Escape" << platform::kResultOk << 1;
    QTest::newRow("OK, Return") << 0 << "Return" << platform::kResultOk << 1;
    QTest::newRow("OK with icon") << 48 << "Return" << platform::kResultOk << 1;
    // 51 is 48 + 3: the buttons of the row with style 3 and the icon of the row with style 48.
    QTest::newRow("Yes/No/Cancel, Escape is Cancel") << 51 << "Escape" << platform::kResultCancel << 3;
    QTest::newRow("Yes/No/Cancel, Return is Yes") << 51 << "Return" << platform::kResultYes << 3;
    // The caption is compared with what text() returns, so the mnemonic's ampersand is part of it.
    QTest::newRow("Yes/No/Cancel, No") << 51 << "click:&No" << platform::kResultNo << 3;
    QTest::newRow("Yes/No/Cancel without icon, Cancel") << 3 << "click:Cancel" << platform::kResultCancel << 3;
}

void QtServicesTest::messageBox()
{
    QFETCH(int, style);
    QFETCH(QString, press);
    QFETCH(int, result);
    QFETCH(int, buttons);

    // Copied out while the box is up, because the test only gets the answer once messageBox
    // returns.
    QString shownText;
    QString shownTitle;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    int shownButtons = 0;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        shownText = box->text();
        shownTitle = box->windowTitle();
        shownIcon = box->icon();
        shownButtons = int(box->buttons().size());
        if (press.startsWith(QLatin1String("click:"))) {
            // Drops the six characters of "click:", so "click:&No" leaves "&No". If no button has
            // that caption nothing is clicked, and the guard in whenShown rejects the box.
            const QString caption = press.mid(6);
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == caption)
                    button->click();
            }
        } else {
            QTest::keyClick(box, press == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Return);
        }
    });

    // The text mixes both orders of the line break, \n\r and \r\n. Each must show as a single \n,
    // with no stray \r and no blank line between.
    const int answer = qt->messageBox(QStringLiteral("First line\n\rsecond line\r\nthird"), style,
                                     QStringLiteral("Title"));

    QCOMPARE(answer, result);
    QCOMPARE(shownButtons, buttons);
    QCOMPARE(shownText, QStringLiteral("First line\nsecond line\nthird"));
    QCOMPARE(shownTitle, QStringLiteral("Title"));
    // Styles 48 and 51 expect the warning icon, 0 and 3 none.
    QCOMPARE(shownIcon, style >= 48 ? QMessageBox::Warning : QMessageBox::NoIcon);
}

void QtServicesTest::dialogFiltersListCaseInsensitively()
{
    QStringList filters;
    QStringList textFiles;
    QStringList allFiles;
    whenShown<QFileDialog>([&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        // The first filter must let B.TXT through as well as a.txt. The folder stays listed
        // although it matches no pattern, which makes three.
        QTRY_COMPARE(listedNames(dialog).size(), 3); // sub, a.txt, B.TXT
        textFiles = listedNames(dialog);
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        // Down on the closed combo box moves to its next entry, here from the text files to all
        // files, and the list then grows from three names to five.
        QTest::keyClick(types, Qt::Key_Down);
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("All Files (*.*)"));
        QTRY_COMPARE(listedNames(dialog).size(), 5);
        allFiles = listedNames(dialog);
        QTest::keyClick(nameBox(dialog), Qt::Key_Escape);
    });

    // Escape in the drive cancels the dialog, and a cancel is reported as no path rather than an
    // empty one.
    QCOMPARE(qt->fileDialog(FileDialogVariant::Open, QString()), std::nullopt);

    QCOMPARE(filters, (QStringList{QStringLiteral("Text Files (*.txt)"), QStringLiteral("All Files (*.*)")}));
    QCOMPARE(textFiles, (QStringList{"a.txt", "B.TXT", "sub"}));
    QCOMPARE(allFiles, (QStringList{"a.txt", "B.TXT", "c.log", "noext", "sub"}));
}

void QtServicesTest::dialogNames_data()
{
    QTest::addColumn<FileDialogVariant>("variant");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen"); // relative to the folder

    // The extension is added on Open only if the typed name has no dot and no such file exists:
    // "story" becomes story.TXT, "noext" stays. A missing file is still returned, as gone.txt
    // shows.
    QTest::newRow("Open, new name gets .TXT") << FileDialogVariant::Open << "story" << "story.TXT";
    QTest::newRow("Open, existing name without a dot") << FileDialogVariant::Open << "noext" << "noext";
    QTest::newRow("Open, name with extension") << FileDialogVariant::Open << "c.log" << "c.log";
    QTest::newRow("Open, missing name with extension") << FileDialogVariant::Open << "gone.txt" << "gone.txt";
    QTest::newRow("Save, new name gets .TXT") << FileDialogVariant::Save << "story" << "story.TXT";
    // Save adds the extension even though noext exists. The target is then noext.TXT, which is
    // new, so no replace question comes up for the drive to answer.
    QTest::newRow("Save, existing name without a dot") << FileDialogVariant::Save << "noext" << "noext.TXT";
}

void QtServicesTest::dialogNames()
{
    QFETCH(FileDialogVariant, variant);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);

    whenShown<QFileDialog>([&](QFileDialog *dialog) { typeName(dialog, typed); });

    const std::optional<QString> path = qt->fileDialog(variant, QString());
    QVERIFY(path);
    QCOMPARE(*path, dir->filePath(chosen));
}

void QtServicesTest::dialogStartsInLastFolderChosenFrom()
{
    // Shows the dialog, notes its folder and suggested name, and cancels. If it returns a path
    // after all, that path takes the folder's place in the pair, so the comparison fails and
    // prints it.
    const auto shownFolder = [this](const QString &initial) {
        QString folder;
        // An empty name is a valid expectation below, so the starting value has to be something
        // else to reveal a drive that didn't run.
        QString shownName = QStringLiteral("<not shown>");
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            // Canonical paths on both sides keep a symbolic link in the temporary path from making
            // equal folders look different.
            folder = QDir(dialog->directory()).canonicalPath();
            shownName = nameBox(dialog)->text();
            QTest::keyClick(nameBox(dialog), Qt::Key_Escape);
        });
        const std::optional<QString> chosen = qt->fileDialog(FileDialogVariant::Save, initial);
        return std::pair(chosen ? *chosen : folder, shownName);
    };

    // At first in the folder the program runs in, with the name it is given, or none.
    QCOMPARE(shownFolder(QStringLiteral("Untitled.txt")),
             std::pair(QDir(dir->path()).canonicalPath(), QStringLiteral("Untitled.txt")));
    QCOMPARE(shownFolder(QString()), std::pair(QDir(dir->path()).canonicalPath(), QString()));

    // Walk into a subfolder and choose there: the next showing starts in it, as does one after
    // a cancel.
    whenShown<QFileDialog>([&](QFileDialog *dialog) {
        // Return on a folder name enters it and leaves the dialog open, so the second typeName
        // works in the same dialog and its bare name is taken relative to sub.
        typeName(dialog, QStringLiteral("sub"));
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir->filePath("sub")).canonicalPath());
        typeName(dialog, QStringLiteral("x.txt"));
    });
    QCOMPARE(qt->fileDialog(FileDialogVariant::Save, QStringLiteral("Untitled.txt")),
             std::optional<QString>(dir->filePath(QStringLiteral("sub/x.txt"))));
    const QString sub = QDir(dir->filePath(QStringLiteral("sub"))).canonicalPath();
    QCOMPARE(shownFolder(QString()).first, sub);
    QCOMPARE(shownFolder(QString()).first, sub);

    // A bare name typed there lands there, with the default extension.
    whenShown<QFileDialog>([&](QFileDialog *dialog) { typeName(dialog, QStringLiteral("notes")); });
    QCOMPARE(qt->fileDialog(FileDialogVariant::Save, QString()),
             std::optional<QString>(dir->filePath(QStringLiteral("sub/notes.TXT"))));
}

void QtServicesTest::startFolder_data()
{
    // The home column says whether the home folder is expected in place of startedIn.
    QTest::addColumn<QString>("startedIn"); // a folder under the test's own, or "/"
    QTest::addColumn<bool>("home");
    QTest::newRow("the program's folder") << "program" << true;
    QTest::newRow("the root") << "/" << true;
    QTest::newRow("a folder the user cannot write") << "locked" << true;
    QTest::newRow("an ordinary folder") << "documents" << false;
}

void QtServicesTest::startFolder()
{
    QFETCH(QString, startedIn);
    QFETCH(bool, home);
    QDir base(dir->path());
    for (const char *name : {"program", "locked", "documents", "home"})
        QVERIFY(base.mkdir(QLatin1String(name)));
    // The hex digits stand for owner, user, group and other, with 4 read, 2 write and 1 execute.
    // QTemporaryDir makes its folder private to its owner, so it must be opened to others before
    // the check can run as another user.
    QVERIFY(QFile::setPermissions(dir->path(), QFile::Permissions(0x7755)));
    // Everyone may write to documents and no one to locked, so both rows mean the same for the
    // ordinary user switched to below. The modes are set before that switch because only the owner
    // or root may change them.
    QVERIFY(QFile::setPermissions(dir->filePath("documents"), QFile::Permissions(0x7777)));
    QVERIFY(QFile::setPermissions(dir->filePath("locked"), QFile::Permissions(0x5555)));
    const QString folder = startedIn == QLatin1String("/") ? startedIn : dir->filePath(startedIn);
    const QString homeFolder = dir->filePath(QStringLiteral("home"));

    // Root may write anywhere: ask as an ordinary user would.
    const bool asRoot = ::geteuid() == 0;
    // Only the effective user id changes. The real one stays root, which is what allows the switch
    // back.
    if (asRoot)
        QCOMPARE(::seteuid(65534), 0);
    // The result is kept and compared only after root is restored: a failing QCOMPARE returns at
    // once and would leave the later tests running as the other user.
    const QString chosen = platform::StartFolder(folder, dir->filePath(QStringLiteral("program")), homeFolder);
    if (asRoot)
        QCOMPARE(::seteuid(0), 0);

    QCOMPARE(chosen, home ? homeFolder : folder);
}

void QtServicesTest::saveAsksBeforeReplacing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer"); // the button or key pressed in the question; empty: none asked
    QTest::addColumn<QString>("chosen"); // relative to the folder; empty when the dialog is cancelled

    QTest::newRow("existing file, Yes") << "a.txt" << "Yes" << "a.txt";
    QTest::newRow("existing file, No returns to the dialog") << "a.txt" << "No" << "";
    QTest::newRow("existing file, Escape is No") << "B.TXT" << "Escape" << "";
    // "a" becomes a.TXT, which differs from a.txt in case alone. The row expects a file system
    // that tells the two apart.
    QTest::newRow("a.TXT is new beside a.txt, no question") << "a" << "" << "a.TXT";
    QTest::newRow("new name, no question") << "fresh.txt" << "" << "fresh.txt";
}

void QtServicesTest::saveAsksBeforeReplacing()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, chosen);

    QString asked;
    bool askedOverDialog = false;
    bool dialogStayed = false;
    whenShown<QFileDialog>([&](QFileDialog *dialog) {
        // Queued only when a question is expected; otherwise the inner whenShown would find no
        // message box and fail the row.
        if (!answer.isEmpty()) {
            // This has to be queued before typeName, because the Return typed there opens the
            // question and waits in it. The timer fires in the question's loop, when the box
            // rather than the file dialog is the active modal window.
            whenShown<QMessageBox>([&](QMessageBox *box) {
                asked = box->text();
                askedOverDialog = box->parentWidget() == dialog;
                if (answer == QLatin1String("Escape"))
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    box->button(answer == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No)->click();
            });
        }
        typeName(dialog, typed);
        // After No or Escape in the question the file dialog is still up and has to be cancelled
        // here, which gives the empty result those rows expect. After an accepted name it is
        // already closed.
        dialogStayed = dialog->isVisible();
        if (dialogStayed)
            QTest::keyClick(nameBox(dialog), Qt::Key_Escape);
    });

    const std::optional<QString> path = qt->fileDialog(FileDialogVariant::Save, QString());

    QCOMPARE(path, chosen.isEmpty() ? std::nullopt : std::optional<QString>(dir->filePath(chosen)));
    QCOMPARE(dialogStayed, chosen.isEmpty());
    if (answer.isEmpty()) {
        QCOMPARE(asked, QString());
    } else {
        QCOMPARE(asked, dir->filePath(typed) + QStringLiteral(" already exists. Do you want to replace it?"));
        QVERIFY(askedOverDialog);
    }
    // Choosing a file to replace, even with Yes, must not touch its content; the dialog only
    // returns the path.
    QCOMPARE(readBytes(dir->filePath(QStringLiteral("a.txt"))), QByteArray("a"));
}

void QtServicesTest::messageBoxBelongsToTheFrame()
{
    QMainWindow frame;
    frame.show();
    // A plain window made active on purpose. A box that took the active window as its parent would
    // belong to this one, and the owner check below would fail.
    QWidget other;
    other.show();
    other.activateWindow();
    // Without waiting for activation the frame might still be active, and the test would pass
    // whichever way the parent is picked.
    QVERIFY(QTest::qWaitForWindowActive(&other));

    QWidget *owner = nullptr;
    bool modal = false;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        owner = box->parentWidget();
        modal = box->isModal();
        QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(qt->messageBox(QStringLiteral("Over the frame"), platform::kOkOnly, QStringLiteral("Title")),
             platform::kResultOk);

    QCOMPARE(owner, &frame);
    QVERIFY(modal);
}

void QtServicesTest::waitCursorComesBackAfterNesting()
{
    // The override cursor on top of Qt's stack, or nothing when none is set. A leftover from an
    // unbalanced start or end shows up as a value where nullopt is expected.
    const auto shape = [] {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        return cursor ? std::optional<Qt::CursorShape>(cursor->shape()) : std::nullopt;
    };
    QCOMPARE(shape(), std::nullopt);
    {
        // A load inside a save, say: the inner end must not take the outer wait away.
        platform::WaitCursor outer;
        QCOMPARE(shape(), Qt::WaitCursor);
        {
            platform::WaitCursor inner;
            QCOMPARE(shape(), Qt::WaitCursor);
        }
        QCOMPARE(shape(), Qt::WaitCursor);
    }
    QCOMPARE(shape(), std::nullopt);

    // An end without a start leaves alone a cursor that someone else set.
    QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
    // Takes the test's own cursor off the stack even if the comparison below fails and returns
    // early.
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    qt->setWaitCursor(false);
    QCOMPARE(shape(), Qt::IBeamCursor);
}

// Without X11 there is no owner to wait for: no text is an empty string, never a failed transfer.
void QtServicesTest::clipboardOffX11_data()
{
    // holds picks how the clipboard is filled; text is what must be read back and, for "text",
    // also what is put in.
    QTest::addColumn<QString>("holds");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing") << "nothing" << QString();
    QTest::newRow("an image only") << "image" << QString();
    QTest::newRow("empty text") << "text" << QString();
    // Seven characters, with a line break, a NUL and two non-ASCII letters. A reader that stopped
    // at the NUL would return only the first four.
    QTest::newRow("text as it is") << "text" << QStringLiteral(u"a\r\nb\0\u00e9\u20ac");
}

void QtServicesTest::clipboardOffX11()
{
    QFETCH(QString, holds);
    QFETCH(QString, text);

    QClipboard *clipboard = QGuiApplication::clipboard();
    // Put there first so that each case has something to replace; a clear or an image that left
    // the old text in place would be noticed.
    clipboard->setText(QStringLiteral("left over"));
    if (holds == QLatin1String("nothing")) {
        clipboard->clear();
    } else if (holds == QLatin1String("image")) {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        clipboard->setImage(image);
    } else {
        qt->setClipboardText(text);
    }

    const std::optional<QString> read = qt->clipboardText();
    // Having a value and being empty are checked apart: an empty optional would mean a failed
    // read, while an empty string means there is no text.
    QVERIFY(read.has_value());
    QCOMPARE(*read, text);
}

// Creates the QApplication that the widgets, cursor and clipboard need before it runs the tests.
QTEST_MAIN(QtServicesTest)
#include "tst_qtservices.moc"
