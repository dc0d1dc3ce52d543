/*
 * Supplies the node palette: a chain of register functions fills the registry, and the nodes for
 * sources and displays are defined here in full. Each node is a CryptoNodeSpec whose callbacks set
 * up its options, compute its bytes and write the matching C++ or Python code; add() completes the
 * spec and stores a factory that builds models from it. Compute and code generation read the same
 * named options, so a change to an option has to be made in both. The formatting helpers turn
 * bytes into bounded text for the display nodes.
 */
#include "CryptoNodes.h"

#include "CipherNodes.h"
#include "EncodingNodes.h"
#include "HashMacKdfNodes.h"
#include "KeyTools.h"
#include "LogicNodes.h"
#include "OpenSslHelpers.h"
#include "PublicKey.h"
#include "app/PanelTheme.h"
#include "codegen/CodeWriter.h"

#include <QFontDatabase>
#include <QLabel>

#include <algorithm>
#include <memory>
#include <stdexcept>

void registerCryptoNodes(graph::ModelRegistry &registry)
{
    // Palette order; each family file adds its register function here.
    registerSources(registry);
    registerEncoding(registry);
    registerLogic(registry);
    registerDigests(registry);
    registerCiphers(registry);
    registerMacs(registry);
    registerKdfs(registry);
    registerRsa(registry);
    registerEcc(registry);
    registerDh(registry);
    registerPostQuantum(registry);
    registerKeyTools(registry);
}

// The spec is taken by value, so the caller's own copy stays without the code generator and colour
// set here. The colour depends on the first segment of the path only: "A/B" is looked up as "A",
// which gives subcategories the colour of their parent.
void add(graph::ModelRegistry &registry, const QString &categoryPath, CryptoNodeSpec spec,
         std::function<void(CryptoModel &, CodeWriter &)> codegen)
{
    spec.codegen = std::move(codegen);
    spec.color = categoryStyle(categoryPath.section(QLatin1Char('/'), 0, 0)).color;
    registry.registerModel(categoryPath, cryptoModelFactory(std::move(spec)));
}

// The lambda owns the spec and passes it on unmoved at each call, so one registered factory can
// build any number of models.
graph::ModelRegistry::Factory cryptoModelFactory(CryptoNodeSpec spec)
{
    return [spec = std::move(spec)]() -> std::unique_ptr<graph::NodeModel> {
        return std::make_unique<CryptoModel>(spec);
    };
}

// The message travels as UTF-8 inside a std::runtime_error, so handlers of std::exception, such as
// the one in hexSourceCode, catch it too.
void throwError(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// A negative limit shows everything. Each line holds 32 digits, which is 16 bytes, in groups of
// eight digits.
QString hexDump(const QByteArray &bytes, qsizetype limit)
{
    const bool cut = limit >= 0 && bytes.size() > limit;
    const QByteArray shown = cut ? bytes.left(limit) : bytes;
    const QString digits = QString::fromLatin1(shown.toHex().toUpper());
    QStringList lines;
    for (qsizetype start = 0; start < digits.size(); start += 32) {
        QString line = digits.mid(start, 32);
        // Spaces go in from the right, since an insertion shifts only what follows it and the
        // smaller positions stay valid. The strict comparison avoids a trailing space: a last line
        // of 16 digits gets one at 8 but none at 16.
        for (const int position : {24, 16, 8}) {
            if (position < line.size())
                line.insert(position, QLatin1Char(' '));
        }
        lines.append(line);
    }
    if (cut)
        lines.append(QStringLiteral("… %1 more bytes not shown").arg(bytes.size() - limit));
    // The count is that of the whole input even when the dump was cut; for empty input this is the
    // only line.
    lines.append(QStringLiteral("(%1 bytes)").arg(bytes.size()));
    return lines.join(QLatin1Char('\n'));
}

// Decodes the bytes as UTF-8 and breaks the text into lines of at most 64 UTF-16 units, keeping
// the line breaks it already has. A negative limit lifts both the byte and the line-break bound.
QString wrappedText(const QByteArray &bytes, qsizetype limit)
{
    qsizetype end = bytes.size();
    if (limit >= 0) {
        // Bounded in bytes and in line breaks, cut on a character boundary.
        end = std::min(end, limit);
        qsizetype breaks = 0;
        for (qsizetype i = 0; i < end; ++i) {
            // The cut falls before the 64th line break, so at most 64 parts are left to wrap, and
            // that break itself counts among the bytes not shown.
            if (bytes.at(i) == '\n' && ++breaks == 64) {
                end = i;
                break;
            }
        }
        // Bytes of the form 10xxxxxx continue a character. With a three-byte character at 9 to 11
        // and a limit of 11, end moves from 11 to 9 and the whole character is left out. Three
        // steps are enough because UTF-8 characters have at most four bytes.
        for (int back = 0; back < 3 && end > 0 && end < bytes.size()
             && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80;
             ++back)
            --end;
    }
    const QString text = QString::fromUtf8(bytes.constData(), end);
    QStringList lines;
    for (const QString &part : text.split(QLatin1Char('\n'))) {
        // The loop below does not run for an empty part, so a blank line has to be added here to
        // survive.
        if (part.isEmpty())
            lines.append(QString());
        for (qsizetype start = 0; start < part.size();) {
            // Never split a character made of two UTF-16 units.
            qsizetype length = std::min<qsizetype>(64, part.size() - start);
            if (length == 64 && start + length < part.size() && part.at(start + length - 1).isHighSurrogate())
                --length;
            lines.append(part.mid(start, length));
            start += length;
        }
    }
    if (end < bytes.size())
        lines.append(QStringLiteral("… %1 more bytes not shown").arg(bytes.size() - end));
    return lines.join(QLatin1Char('\n'));
}

// Emptying the state makes the next compute of the Random Bytes node draw anew: its length option
// is at least 1, so an empty state never matches it.
void regenerateAction(CryptoModel &model)
{
    model.state.clear();
}

namespace {

void displayCode(CryptoModel &, CodeWriter &writer, QStringView cpp, QStringView python)
{
    writer.line(fillTemplate(writer.language == Cpp ? cpp : python, {writer.input(0)}));
}

QByteArray hexSourceBytes(const CryptoModel &model)
{
    return decodeHex(model.optionText(QStringLiteral("hexdata")).toUtf8());
}

// Valid text is normalised by decoding and encoding it again, so the default "AB" is written as
// "ab". Hex digits need no escaping, hence the plain quotes; text that fails to decode goes
// through writer.literal instead.
void hexSourceCode(const CryptoModel &model, CodeWriter &writer)
{
    const QByteArray text = model.optionText(QStringLiteral("hexdata")).toUtf8();
    QString argument;
    try {
        // Clean pairs of digits when the text reads as hex.
        argument = QLatin1Char('"') + QString::fromLatin1(decodeHex(text).toHex()) + QLatin1Char('"');
    } catch (const std::exception &) {
        // Otherwise the text itself, so that the program fails as the element does.
        argument = writer.literal(text);
        // Python needs the from_hex helper only for text that did not decode, as valid digits go
        // to the built-in bytes.fromhex. C++ calls from_hex in both cases and so carries on to the
        // shared line below.
        if (writer.language == Python) {
            writer.helpers.insert(QStringLiteral("hex"));
            writeBytesAssignment(writer, fillTemplate(u"from_hex(%1.encode())", {argument}), 0);
            return;
        }
    }
    writeBytesAssignment(
        writer, fillTemplate(writer.language == Cpp ? u"from_hex(%1)" : u"bytes.fromhex(%1)", {argument}), 0);
}

} // namespace

void registerSources(graph::ModelRegistry &registry)
{
    CryptoNodeSpec text;
    text.name = QStringLiteral("Text Source");
    text.outputs = {QStringLiteral("UTF-8 bytes")};
    text.setup = [](CryptoModel &model) {
        model.addLineEdit(QStringLiteral("text"), QString(), QStringLiteral("Hello"));
    };
    text.compute = [](CryptoModel &model, const CryptoInputs &) {
        return QList<QByteArray> {model.optionText(QStringLiteral("text")).toUtf8()};
    };
    add(registry, QStringLiteral("Sources"), text, [](CryptoModel &model, CodeWriter &writer) {
        const QString literal = writer.literal(model.optionText(QStringLiteral("text")).toUtf8());
        writeBytesAssignment(
            writer, fillTemplate(writer.language == Cpp ? u"str(%1)" : u"%1.encode()", {literal}), 0);
    });

    CryptoNodeSpec hex;
    hex.name = QStringLiteral("HexSource");
    hex.caption = QStringLiteral("Hex Source");
    hex.outputs = {QStringLiteral("Bytes")};
    hex.setup = [](CryptoModel &model) {
        model.addLineEdit(QStringLiteral("hexdata"), QString(), QStringLiteral("AB"));
    };
    hex.compute
        = [](CryptoModel &model, const CryptoInputs &) { return QList<QByteArray> {hexSourceBytes(model)}; };
    add(registry, QStringLiteral("Sources"), hex, hexSourceCode);

    CryptoNodeSpec random;
    random.name = QStringLiteral("Random Bytes");
    random.outputs = {QStringLiteral("Random")};
    random.setup = [](CryptoModel &model) {
        model.addSpinBox(QStringLiteral("length"), QStringLiteral("Bytes"), 1, 65536, 16);
        model.addButton(QStringLiteral("Regenerate"), regenerateAction);
    };
    random.compute = [](CryptoModel &model, const CryptoInputs &) {
        // The bytes are kept until their length no longer fits the option.
        const int length = model.optionInt(QStringLiteral("length"));
        // The state works as a cache: computing again with the same length returns the same bytes,
        // while a change from 16 to 32 draws 32 new ones.
        if (model.state.size() != length)
            model.state = randomBytes(length);
        return QList<QByteArray> {model.state};
    };
    // The generated program draws random bytes of its own at each run; the ones held in the
    // model's state are not written into it.
    add(registry, QStringLiteral("Sources"), random, [](CryptoModel &model, CodeWriter &writer) {
        const QString length = QString::number(model.optionInt(QStringLiteral("length")));
        if (writer.language == Cpp) {
            writer.helpers.insert(QStringLiteral("random"));
            writeBytesAssignment(writer, fillTemplate(u"random_bytes(%1)", {length}), 0);
        } else {
            writer.imports.insert(QStringLiteral("import os"));
            writeBytesAssignment(writer, fillTemplate(u"os.urandom(%1)", {length}), 0);
        }
    });

    CryptoNodeSpec hexResult;
    hexResult.name = QStringLiteral("HEX Result");
    hexResult.inputs = {QStringLiteral("Data")};
    hexResult.setup = [](CryptoModel &model) {
        // A fixed-width font keeps the digit groups of successive lines in columns.
        model.displayLabel()->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    };
    hexResult.compute = [](CryptoModel &model, const CryptoInputs &inputs) {
        model.setDisplayText(hexDump(inputs.values.at(0), hexDisplayLimit));
        return QList<QByteArray>();
    };
    add(registry, QStringLiteral("Display"), hexResult, [](CryptoModel &model, CodeWriter &writer) {
        displayCode(model, writer, u"std::cout << \"%1 = \" << to_hex(%1) << std::endl;",
                    u"print(\"%1 =\", %1.hex().upper())");
    });

    CryptoNodeSpec textResult;
    textResult.name = QStringLiteral("Text Result");
    textResult.inputs = {QStringLiteral("Data")};
    textResult.setup = [](CryptoModel &model) { model.displayLabel(); };
    textResult.compute = [](CryptoModel &model, const CryptoInputs &inputs) {
        model.setDisplayText(wrappedText(inputs.values.at(0), textDisplayLimit));
        return QList<QByteArray>();
    };
    // Bytes that are not valid UTF-8 become replacement characters in Python instead of raising an
    // error, as they do in wrappedText. The printed text is not subject to the display limit.
    add(registry, QStringLiteral("Display"), textResult, [](CryptoModel &model, CodeWriter &writer) {
        displayCode(model, writer, u"std::cout << \"%1 = \" << text(%1) << std::endl;",
                    u"print(\"%1 =\", %1.decode(errors=\"replace\"))");
    });
}
