#include "CodeWriter.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

bool CodeWriter::hasInput(int index) const
{
    return index >= 0 && index < inputs.size() && !inputs.at(index).isEmpty();
}

QString CodeWriter::input(int index) const
{
    if (hasInput(index))
        return inputs.at(index);
    return language == Cpp ? QStringLiteral("bytes()") : QStringLiteral("b\"\"");
}

QString CodeWriter::output(int index) const
{
    return index >= 0 && index < outputs.size() ? outputs.at(index) : QString();
}

void CodeWriter::line(const QString &statement)
{
    lines.append(statement);
}

void CodeWriter::comment(const QString &text)
{
    lines.append((language == Cpp ? QStringLiteral("// ") : QStringLiteral("# ")) + text);
}

QString CodeWriter::literal(const QByteArray &bytes) const
{
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out.append('"');
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out.append('\\').append(c);
        } else if (byte == '\n') {
            out.append("\\n");
        } else if (byte == '\t') {
            out.append("\\t");
        } else if (byte < 0x20 || (byte >= 0x80 && language == Cpp)) {
            out.append('\\').append(QByteArray::number(byte, 8).rightJustified(3, '0'));
        } else {
            out.append(c);
        }
    }
    out.append('"');
    // C++ keeps pure ASCII; Python reads the raw bytes back as UTF-8 text.
    return language == Cpp ? QString::fromLatin1(out) : QString::fromUtf8(out);
}

void writeUnsupported(CodeWriter &writer, const QString &what)
{
    writer.helpers.insert(QStringLiteral("unsupported"));
    const QString target = writer.outputs.join(QStringLiteral(", "));
    const QString argument = writer.literal(what.toUtf8());
    if (target.isEmpty())
        writer.lines.append(QStringLiteral("unsupported(%1)").arg(argument));
    else
        writer.lines.append(QStringLiteral("%1 = unsupported(%2)").arg(target, argument));
}

void writeBytesAssignment(CodeWriter &writer, const QString &expression, int outputIndex)
{
    const QString name = writer.output(outputIndex);
    writer.lines.append(writer.language == Cpp ? QStringLiteral("bytes %1 = %2;").arg(name, expression)
                                               : QStringLiteral("%1 = %2").arg(name, expression));
}

void writeLegacyProviderLoad(CodeWriter &writer, const QStringList &digestNames, const QStringList &cipherNames)
{
    if (writer.language != Cpp)
        return;
    bool needsLegacy = false;
    for (const QString &name : digestNames) {
        if (name.isEmpty())
            continue;
        const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(
            EVP_MD_fetch(nullptr, name.toUtf8().constData(), "provider=default"), &EVP_MD_free);
        needsLegacy = needsLegacy || !md;
    }
    for (const QString &name : cipherNames) {
        if (name.isEmpty())
            continue;
        const std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> cipher(
            EVP_CIPHER_fetch(nullptr, name.toUtf8().constData(), "provider=default"), &EVP_CIPHER_free);
        needsLegacy = needsLegacy || !cipher;
    }
    // The failed fetches above are expected; they must not reach a later element error.
    ERR_clear_error();
    if (needsLegacy) {
        writer.helpers.insert(QStringLiteral("legacy"));
        writer.lines.append(QStringLiteral("load_legacy_provider();"));
    }
}
