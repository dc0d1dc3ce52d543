#include "EncodingNodes.h"
#include "ElementRegistration.h"
#include "elements/model/OpenSslHelpers.h"

#include "CryptoNodes.h"
#include "elements/code/CodeWriter.h"
#include "elements/model/ValueSizeLimit.h"

#include <QSpinBox>

#include <utility>

namespace {

constexpr int largestSliceNumber = 16777216;

bool isBase64Letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Qt's decoder reports success for a dangling sixth bit group ("Z") and for padding
// in the wrong place, so the shape of the text is checked before it decodes.
bool wellFormedBase64(const QByteArray &text)
{
    qsizetype letters = 0;
    while (letters < text.size() && isBase64Letter(text.at(letters)))
        ++letters;
    const qsizetype padding = text.size() - letters;
    for (qsizetype i = letters; i < text.size(); ++i) {
        if (text.at(i) != '=')
            return false;
    }
    if (letters % 4 == 1 || padding > 2)
        return false;
    return padding == 0 || text.size() % 4 == 0;
}

QList<QByteArray> base64DecodeCompute(CryptoModel &, const CryptoInputs &inputs)
{
    QByteArray text = inputs.values.at(0);
    text.removeIf([](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
    if (!wellFormedBase64(text))
        throwError(QStringLiteral("Input is not valid Base64"));
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        throwError(QStringLiteral("Input is not valid Base64"));
    return {std::move(decoded.decoded)};
}

QList<QByteArray> xorCompute(CryptoModel &model, const CryptoInputs &inputs)
{
    QByteArray longer = inputs.values.at(0);
    QByteArray shorter = inputs.values.at(1);
    if (longer.size() < shorter.size())
        std::swap(longer, shorter);
    if (longer.size() != shorter.size() && !model.optionChecked(QStringLiteral("repeat"))) {
        throwError(QStringLiteral("Inputs have different lengths (%1 and %2 bytes)")
                       .arg(longer.size())
                       .arg(shorter.size()));
    }
    if (shorter.isEmpty())
        return {longer};
    QByteArray result(longer.size(), Qt::Uninitialized);
    const qsizetype period = shorter.size();
    for (qsizetype i = 0, j = 0; i < longer.size(); ++i) {
        result[i] = static_cast<char>(longer.at(i) ^ shorter.at(j));
        if (++j == period)
            j = 0;
    }
    return {result};
}

QList<QByteArray> sliceCompute(CryptoModel &model, const CryptoInputs &inputs)
{
    const QByteArray &data = inputs.values.at(0);
    const int offset = model.optionInt(QStringLiteral("offset"));
    const int length = model.optionInt(QStringLiteral("length"));
    if (offset > data.size())
        throwError(QStringLiteral("Offset is past the end of the data (%1 bytes)").arg(data.size()));
    return {data.mid(offset, length)};
}

// One helper call on the element's inputs; the helper key is named for the languages whose
// statement calls it.
void helperCall(CodeWriter &writer, const QString &cppHelper, const QString &pythonHelper, QStringView cpp,
                QStringView python)
{
    const QString &helper = writer.language == Cpp ? cppHelper : pythonHelper;
    if (!helper.isEmpty())
        writer.helpers.insert(helper);
    writeBytesAssignment(
        writer, fillTemplate(writer.language == Cpp ? cpp : python, {writer.input(0), writer.input(1)}), 0);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray decodeHex(const QByteArray &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    int high = -1;
    qsizetype digits = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            continue;
        const int value = hexValue(c);
        if (value < 0)
            throwError(QStringLiteral("Not a hex digit at position %1").arg(i + 1));
        ++digits;
        if (high < 0) {
            high = value;
        } else {
            bytes.append(static_cast<char>(high * 16 + value));
            high = -1;
        }
    }
    if (digits % 2 != 0)
        throwError(QStringLiteral("Odd number of hex digits (%1)").arg(digits));
    return bytes;
}

void registerEncoding(graph::ModelRegistry &registry)
{
    const QString category = QStringLiteral("Encoding");
    const auto element = [](const QString &name, QStringList inputs, const QString &output) {
        CryptoNodeSpec spec;
        spec.name = name;
        spec.inputs = std::move(inputs);
        spec.outputs = {output};
        return spec;
    };
    const QStringList data {QStringLiteral("Data")};

    CryptoNodeSpec spec = element(QStringLiteral("Base64 Encode"), data, QStringLiteral("Base64 text"));
    spec.compute = [](CryptoModel &, const CryptoInputs &inputs) {
        return QList<QByteArray> {inputs.values.at(0).toBase64()};
    };
    add(registry, category, spec, [](CryptoModel &, CodeWriter &writer) {
        if (writer.language == Python)
            writer.imports.insert(QStringLiteral("import base64"));
        helperCall(writer, QStringLiteral("base64"), QString(), u"base64_encode(%1)",
                   u"base64.b64encode(%1)");
    });

    spec = element(QStringLiteral("Base64 Decode"), {QStringLiteral("Base64 text")}, QStringLiteral("Data"));
    spec.compute = base64DecodeCompute;
    add(registry, category, spec, [](CryptoModel &, CodeWriter &writer) {
        const QString helper = QStringLiteral("base64");
        helperCall(writer, helper, helper, u"base64_decode(%1)", u"base64_decode(%1)");
    });

    spec = element(QStringLiteral("Hex Encode"), data, QStringLiteral("Hex text"));
    spec.compute = [](CryptoModel &, const CryptoInputs &inputs) {
        return QList<QByteArray> {inputs.values.at(0).toHex()};
    };
    add(registry, category, spec, [](CryptoModel &, CodeWriter &writer) {
        helperCall(writer, QString(), QString(), u"str(to_hex(%1, false))", u"%1.hex().encode()");
    });

    spec = element(QStringLiteral("Hex Decode"), {QStringLiteral("Hex text")}, QStringLiteral("Data"));
    spec.compute = [](CryptoModel &, const CryptoInputs &inputs) {
        return QList<QByteArray> {decodeHex(inputs.values.at(0))};
    };
    add(registry, category, spec, [](CryptoModel &, CodeWriter &writer) {
        helperCall(writer, QString(), QStringLiteral("hex"), u"from_hex(text(%1))", u"from_hex(%1)");
    });

    const QStringList pair {QStringLiteral("A"), QStringLiteral("B")};
    spec = element(QStringLiteral("Concatenate"), pair, QStringLiteral("A || B"));
    spec.compute = [](CryptoModel &, const CryptoInputs &inputs) {
        // Refused before the joined value is allocated: a chain of these doubles at every step.
        requireValueSize(qint64(inputs.values.at(0).size()) + inputs.values.at(1).size());
        return QList<QByteArray> {inputs.values.at(0) + inputs.values.at(1)};
    };
    add(registry, category, spec, [](CryptoModel &, CodeWriter &writer) {
        helperCall(writer, QStringLiteral("concat"), QString(), u"concat(%1, %2)", u"%1 + %2");
    });

    spec = element(QStringLiteral("XOR"), pair, QStringLiteral("A xor B"));
    spec.setup = [](CryptoModel &model) {
        model.addCheckBox(QStringLiteral("repeat"), QStringLiteral("Repeat shorter input"), false);
    };
    spec.compute = xorCompute;
    add(registry, category, spec, [](CryptoModel &model, CodeWriter &writer) {
        writer.helpers.insert(QStringLiteral("xor"));
        QString repeat;
        if (model.optionChecked(QStringLiteral("repeat")))
            repeat = writer.language == Cpp ? QStringLiteral(", true") : QStringLiteral(", repeat=True");
        writeBytesAssignment(
            writer, fillTemplate(u"xor_bytes(%1, %2%3)", {writer.input(0), writer.input(1), repeat}), 0);
    });

    spec = element(QStringLiteral("Slice"), data, QStringLiteral("Slice"));
    spec.setup = [](CryptoModel &model) {
        model.addSpinBox(QStringLiteral("offset"), QStringLiteral("Offset"), 0, largestSliceNumber, 0);
        QSpinBox *length = model.addSpinBox(QStringLiteral("length"), QStringLiteral("Length"), -1,
                                            largestSliceNumber, -1);
        length->setSpecialValueText(QStringLiteral("to end"));
    };
    spec.compute = sliceCompute;
    add(registry, category, spec, [](CryptoModel &model, CodeWriter &writer) {
        // A helper in both languages: an offset past the end fails, as the element does.
        const QString offset = QString::number(model.optionInt(QStringLiteral("offset")));
        const int length = model.optionInt(QStringLiteral("length"));
        writer.helpers.insert(QStringLiteral("slice"));
        writeBytesAssignment(writer,
                             length < 0 ? fillTemplate(u"slice(%1, %2)", {writer.input(0), offset})
                                        : fillTemplate(u"slice(%1, %2, %3)",
                                                       {writer.input(0), offset, QString::number(length)}),
                             0);
    });
}
