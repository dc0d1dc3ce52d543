#include "SourceNodes.h"
#include "ElementRegistration.h"

#include "EncodingNodes.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/ValueText.h"

#include <QFontDatabase>
#include <QLabel>

namespace {

void displayCode(CryptoModel &, CodeWriter &writer, QStringView cpp, QStringView python)
{
    writer.line(fillTemplate(writer.language == Cpp ? cpp : python, {writer.input(0)}));
}

QByteArray hexSourceBytes(const CryptoModel &model)
{
    return decodeHex(model.optionText(QStringLiteral("hexdata")).toUtf8());
}

void hexSourceCode(const CryptoModel &model, CodeWriter &writer)
{
    const QByteArray text = model.optionText(QStringLiteral("hexdata")).toUtf8();
    QByteArray bytes;
    try {
        // Clean pairs of digits when the text reads as hex.
        bytes = decodeHex(text);
    } catch (const std::exception &) {
        // Otherwise the text itself, so that the program fails as the element does.
        const QString argument = writer.literal(text);
        if (writer.language == Python) {
            writer.helpers.insert(QStringLiteral("hex"));
            writeBytesAssignment(writer, fillTemplate(u"from_hex(%1.encode())", {argument}), 0);
        } else {
            writeBytesAssignment(writer, fillTemplate(u"from_hex(%1)", {argument}), 0);
        }
        return;
    }
    writeHexAssignment(writer, bytes, 0);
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
        QByteArray bytes = model.optionText(QStringLiteral("text")).toUtf8();
        // toUtf8 reserves three bytes a character; the output lives as long as the element,
        // and the room left over would scatter the allocator's free space on every key.
        bytes.squeeze();
        return QList<QByteArray> {bytes};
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
        if (model.state.size() != length)
            model.state = randomBytes(length);
        return QList<QByteArray> {model.state};
    };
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
    add(registry, QStringLiteral("Display"), textResult, [](CryptoModel &model, CodeWriter &writer) {
        displayCode(model, writer, u"std::cout << \"%1 = \" << text(%1) << std::endl;",
                    u"print(\"%1 =\", %1.decode(errors=\"replace\"))");
    });
}
