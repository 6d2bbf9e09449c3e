// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 documents beside ISO-8859-1 ones: loading 50 MB files of each kind (and of plain ASCII)
// in alternation, moving the selection by character position near the end of a 50 MB UTF-8
// document, and the matcher over 64 MiB of UTF-8 text beside std::string_view's find and rfind.
#include "editorfixture.h"
#include "matcherruns.h"

#include "files/textfile.h"
#include "search/textsearch.h"
#include "workspace/doctable.h"
#include "workspace/frame.h"
#include "workspace/notepad.h"
#include "text/characterindex.h"
#include "text/textarea.h"
#include "text/textencoding.h"

#include <benchmark/benchmark.h>

#include <Qsci/qsciscintillabase.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype kFileSize = 50 * 1000 * 1000;
constexpr qsizetype kSearchSize = qsizetype(64) << 20;

enum class Kind { Latin1, Utf8, Ascii };
constexpr Kind kKinds[] = {Kind::Latin1, Kind::Utf8, Kind::Ascii};

const char *label(Kind kind)
{
    return kind == Kind::Latin1 ? "latin1" : kind == Kind::Utf8 ? "utf8" : "ascii";
}

struct Run
{
    std::optional<EditorFixture> editor;
    std::optional<QTemporaryDir> dir;
    std::optional<TextArea> searchArea; // outside the workspace, so the loads leave it alone

    QString source(Kind kind) const { return dir->filePath(QStringLiteral("%1.txt").arg(label(kind))); }
};

Run &run()
{
    static Run instance;
    return instance;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Pads with blanks to exactly `size` bytes, cutting only between characters.
void finish(QByteArray &bytes, qsizetype size)
{
    qsizetype cut = qMin(bytes.size(), size);
    while (cut > 0 && cut < bytes.size() && (uchar(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    bytes.append(QByteArray(size - cut, ' '));
}

// Prose-like lines of varied length with CR LF. The UTF-8 words put about a third of the
// characters beyond ASCII, of two, three and four bytes; the Latin-1 and ASCII texts have lines
// of the same lengths in bytes, with the letters they can hold.
QByteArray fileText(Kind kind)
{
    static const char32_t *const utf8Words[] = {
        U"caf\u00e9", U"na\u00efve", U"Stra\u00dfe", U"gar\u00e7on", U"\u00e9l\u00e8ve", U"Gr\u00f6\u00dfe",
        U"\u201cquoted\u201d", U"\u20ac10", U"\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac",
        U"\u0440\u0443\u0441\u0441\u043a\u0438\u0439", U"\u65e5\u672c\u8a9e", U"\U0001F600", U"the", U"and",
        U"lorem", U"ipsum"};
    static const char *const latin1Words[] = {"caf\xe9", "na\xefve", "Stra\xdf" "e", "gar\xe7on", "\xe9l\xe8ve",
                                              "Gr\xf6\xdf" "e", "\xabquoted\xbb", "\xa3" "10", "the", "and",
                                              "lorem", "ipsum", "d\xe9j\xe0", "\xfc" "ber", "se\xf1or", "fa\xe7" "ade"};
    static const char *const asciiWords[] = {"cafe", "naive", "Strasse", "garcon", "eleve", "the", "and", "lorem",
                                             "ipsum", "dolor", "sit", "amet"};
    QByteArray bytes;
    bytes.reserve(kFileSize + 64);
    QRandomGenerator rng(5);
    // Line lengths in bytes follow one pattern, so all kinds have the same lines.
    for (int line = 0; bytes.size() < kFileSize; ++line) {
        const qsizetype end = bytes.size() + 20 + (line * 37) % 180;
        for (int i = 0; bytes.size() < end; ++i) {
            if (i > 0)
                bytes.append(' ');
            if (kind == Kind::Utf8)
                bytes.append(QString::fromUcs4(utf8Words[rng.bounded(int(std::size(utf8Words)))]).toUtf8());
            else if (kind == Kind::Latin1)
                bytes.append(latin1Words[rng.bounded(int(std::size(latin1Words)))]);
            else
                bytes.append(asciiWords[rng.bounded(int(std::size(asciiWords)))]);
        }
        bytes.append("\r\n");
    }
    finish(bytes, kFileSize);
    return bytes;
}

// Mostly lower case with some capitals, Latin-1 letters, three- and four-byte characters, blanks
// and line breaks; no z or Z anywhere, so no pattern below occurs.
QByteArray searchText()
{
    static const char32_t kOthers[] = {U'\u00e9', U'\u00e0', U'\u00fc', U'\u00f6', U'\u00df', U'\u00e7',
                                       U'\u00c9', U'\u00c0', U'\u20ac', U'\u201c', U'\u201d', U'\U0001F600'};
    QByteArray text;
    text.reserve(kSearchSize + 8);
    QRandomGenerator rng(7);
    while (text.size() < kSearchSize) {
        const quint32 r = rng.bounded(100);
        if (r < 75)
            text.append(char('a' + rng.bounded(25)));
        else if (r < 80)
            text.append(char('A' + rng.bounded(25)));
        else if (r < 90)
            text.append(QString::fromUcs4(&kOthers[rng.bounded(int(std::size(kOthers)))], 1).toUtf8());
        else if (r < 98)
            text.append(' ');
        else
            text.append('\n');
    }
    finish(text, kSearchSize);
    return text;
}

void closeAllButFirst()
{
    for (frmNotePad *window : run().editor->frame()->documentWindows()) {
        if (workspace::slotOf(window) != 1)
            window->closeApproved();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Each iteration loads every kind once, in a rotating order, so the machine's drift falls on all
// of them alike; the figures are the mean load time of each kind and the ratios to Latin-1.
void BM_LoadKinds(benchmark::State &state)
{
    std::map<Kind, double> total;
    int round = 0;
    for (auto _ : state) {
        double iteration = 0;
        for (int k = 0; k < 3; ++k) {
            const Kind kind = kKinds[(round + k) % 3];
            const Clock::time_point start = Clock::now();
            files::LoadDocument(run().source(kind));
            const double elapsed = seconds(Clock::now() - start);
            const TextArea *area = run().editor->active()->Text1;
            const TextEncoding expected = kind == Kind::Latin1 ? TextEncoding::Latin1 : TextEncoding::Utf8;
            if (area->text().size() != kFileSize || area->encoding() != expected)
                state.SkipWithError("a file did not load whole in its encoding");
            total[kind] += elapsed;
            iteration += elapsed;
            closeAllButFirst();
        }
        state.SetIterationTime(iteration);
        ++round;
    }
    const double n = double(state.iterations());
    for (const Kind kind : kKinds)
        state.counters[std::string(label(kind)) + "_ms"] = total[kind] / n * 1000;
    state.counters["utf8_x_latin1"] = total[Kind::Utf8] / total[Kind::Latin1];
    state.counters["ascii_x_latin1"] = total[Kind::Ascii] / total[Kind::Latin1];
}

QByteArray sourceBytes(Kind kind)
{
    QFile file(run().source(kind));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The two parts of a UTF-8 load that an ISO-8859-1 one does not have, each alone: the check with
// the character index over the UTF-8 file, and a bare widget taking the same bytes in UTF-8 mode
// against single-byte mode (fresh widget each time, as a load makes one), in alternation.
void BM_Utf8Parts(benchmark::State &state)
{
    const QByteArray bytes = sourceBytes(Kind::Utf8);
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    double check = 0, utf8Widget = 0, latin1Widget = 0;
    int round = 0;
    for (auto _ : state) {
        CharacterIndex index;
        Clock::time_point start = Clock::now();
        const TextEncoding encoding = encodingFor(view, &index);
        const double checked = seconds(Clock::now() - start);
        check += checked;
        if (encoding != TextEncoding::Utf8 || index.bytes() != long(bytes.size()))
            state.SkipWithError("the UTF-8 file did not check as UTF-8");
        for (int k = 0; k < 2; ++k) {
            const bool utf8 = (round + k) % 2 == 0;
            QsciScintillaBase bare;
            bare.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0L);
            bare.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0L);
            bare.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, utf8 ? long(QsciScintillaBase::SC_CP_UTF8) : 0L);
            start = Clock::now();
            bare.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
            (utf8 ? utf8Widget : latin1Widget) += seconds(Clock::now() - start);
        }
        state.SetIterationTime(checked);
        ++round;
    }
    const double n = double(state.iterations());
    state.counters["check_ms"] = check / n * 1000;
    state.counters["widget_utf8_ms"] = utf8Widget / n * 1000;
    state.counters["widget_latin1_ms"] = latin1Widget / n * 1000;
}

// SelStart set near the end of a 50 MB UTF-8 document and read back, alternating between two
// places on different lines so that the widget really moves.
void BM_SelStartNearEnd(benchmark::State &state)
{
    files::LoadDocument(run().source(Kind::Utf8));
    TextArea *area = run().editor->active()->Text1;
    const int length = area->length();
    const int places[] = {length - 10, length - 5000};
    int i = 0;
    for (auto _ : state) {
        const int place = places[i++ & 1];
        area->setSelStart(place);
        if (area->selStart() != place)
            state.SkipWithError("SelStart did not land where it was set");
    }
    state.counters["characters"] = length;
    closeAllButFirst();
}

struct Pattern
{
    const char *label;
    const char32_t *text;
};

// A first character that never occurs, a frequent ASCII one, and a frequent lead byte (C3).
constexpr Pattern kPatterns[] = {{"rare-first", U"z\u00e9bra"}, {"frequent-first", U"ezra"},
                                 {"lead-byte-first", U"\u00e9zra"}};

std::string_view textView()
{
    return run().searchArea->view();
}

void registerSearch()
{
    for (const Pattern &pattern : kPatterns) {
        const QString findText = QString::fromUcs4(pattern.text);
        registerMatcherRuns("search/", pattern.label, findText, findText.toStdString(), TextEncoding::Utf8,
                            &textView);
    }
}

bool prepareFiles()
{
    Run &r = run();
    r.dir.emplace(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-utf8-XXXXXX")));
    if (!r.dir->isValid())
        return false;
    for (const Kind kind : kKinds) {
        const QByteArray bytes = fileText(kind);
        QFile file(r.source(kind));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!prepareFiles()) {
        std::fprintf(stderr, "bench_utf8: could not write the source files\n");
        return 1;
    }
    run().editor.emplace();

    TextArea &area = run().searchArea.emplace();
    area.setWrapMode(QsciScintilla::WrapNone);
    area.setText(searchText());
    if (area.encoding() != TextEncoding::Utf8) {
        std::fprintf(stderr, "bench_utf8: the search text is not UTF-8\n");
        return 1;
    }
    for (const Pattern &pattern : kPatterns) {
        const QString findText = QString::fromUcs4(pattern.text);
        if (textView().find(findText.toStdString()) != std::string_view::npos
            || search::FindDown(textView(), findText, 0, false, TextEncoding::Utf8) != -1) {
            std::fprintf(stderr, "bench_utf8: the search text holds %s\n", pattern.label);
            return 1;
        }
    }

    benchmark::RegisterBenchmark("BM_LoadKinds", BM_LoadKinds)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Utf8Parts", BM_Utf8Parts)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SelStartNearEnd", BM_SelStartNearEnd)->Unit(benchmark::kMicrosecond);
    registerSearch();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    run().searchArea.reset();
    run().editor.reset();
    run().dir.reset();
    return 0;
}
