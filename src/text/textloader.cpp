// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/textloader.h"

#include "text/textlayout.h"

#include <Qsci/qsciscintillabase.h>

#include <cstddef>
#include <new>
#include <utility>

// The widget's loading interface, a document filled before any view shows it, declared as the
// widget's own headers declare it (QScintilla does not install them); its build puts it in no
// namespace. Not in an unnamed one either: the compiler would take it for a class that nothing
// implements.
class ILoader
{
public:
    virtual int Release() = 0;
    // A status of the widget's: 0 when the bytes went in.
    virtual int AddData(const char *data, std::ptrdiff_t length) = 0;
    virtual void *ConvertToDocument() = 0;
};

std::optional<TextLoader> TextLoader::make(qsizetype expected)
{
    // Any view makes a loader: the document it makes is of none of them. Its buffer is made
    // here, of the size the text area makes for a text it puts in itself.
    QsciScintillaBase maker;
    const auto buffer = static_cast<unsigned long>(expected + 1 + textlayout::typingRoom(expected));
    try {
        auto *loader = reinterpret_cast<ILoader *>(maker.SendScintilla(
            QsciScintillaBase::SCI_CREATELOADER, buffer, long(QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE)));
        if (!loader)
            return std::nullopt;
        return TextLoader(loader);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

TextLoader::TextLoader(ILoader *loader)
    : m_loader(loader)
{
}

TextLoader::TextLoader(TextLoader &&other) noexcept
    : m_loader(std::exchange(other.m_loader, nullptr))
    , m_size(std::exchange(other.m_size, 0))
{
}

TextLoader &TextLoader::operator=(TextLoader &&other) noexcept
{
    if (this != &other) {
        if (m_loader)
            m_loader->Release();
        m_loader = std::exchange(other.m_loader, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

TextLoader::~TextLoader()
{
    if (m_loader)
        m_loader->Release();
}

bool TextLoader::add(std::string_view bytes)
{
    if (!m_loader)
        return false;
    if (bytes.empty())
        return true;
    if (m_loader->AddData(bytes.data(), std::ptrdiff_t(bytes.size())) != 0)
        return false;
    m_size += qsizetype(bytes.size());
    return true;
}

void *TextLoader::takeDocument()
{
    // The loader becomes the document: no Release after this.
    ILoader *loader = std::exchange(m_loader, nullptr);
    m_size = 0;
    return loader ? loader->ConvertToDocument() : nullptr;
}
