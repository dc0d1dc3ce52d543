#include "LogicNodes.h"
#include "ElementRegistration.h"

#include "theme/Constants.h"

#include "CryptoNodes.h"
#include "elements/code/CodeWriter.h"

#include <algorithm>
#include <compare>
#include <functional>

namespace {

struct Comparison
{
    QString name;
    QString symbol;
    std::function<bool(int)> holds;
};

const QList<Comparison> &comparisons()
{
    static const QList<Comparison> table = {
        {QStringLiteral("Greater Than"), QStringLiteral(">"), [](int r) { return r > 0; }},
        {QStringLiteral("Less Than"), QStringLiteral("<"), [](int r) { return r < 0; }},
        {QStringLiteral("Greater or Equal"), QStringLiteral(">="), [](int r) { return r >= 0; }},
        {QStringLiteral("Less or Equal"), QStringLiteral("<="), [](int r) { return r <= 0; }},
    };
    return table;
}

const QString trueText = QStringLiteral("✔ true (01)");
const QString falseText = QStringLiteral("✘ false (00)");

QList<QByteArray> logicResult(bool value, CryptoModel &model)
{
    model.setDisplayText(value ? trueText : falseText);
    return {QByteArray(1, value ? '\x01' : '\x00')};
}

// The programs print the verdict the element shows.
void writeLogicVerdict(CodeWriter &writer)
{
    writeVerdict(writer, trueText, falseText);
}

bool truthy(const QByteArray &value)
{
    return std::any_of(value.cbegin(), value.cend(), [](char byte) { return byte != 0; });
}

bool numericMode(const CryptoModel &model)
{
    return model.optionText(QStringLiteral("mode")) != compareBytesCaption;
}

void labelOnly(CryptoModel &model)
{
    model.displayLabel();
}

} // namespace

int compareBytes(QByteArray a, QByteArray b, bool numeric)
{
    if (numeric) {
        const auto significant = [](const QByteArray &value) {
            qsizetype zeros = 0;
            while (zeros < value.size() && value.at(zeros) == 0)
                ++zeros;
            return value.sliced(zeros);
        };
        a = significant(a);
        b = significant(b);
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
    }
    const auto *left = reinterpret_cast<const unsigned char *>(a.constData());
    const auto *right = reinterpret_cast<const unsigned char *>(b.constData());
    const auto order = std::lexicographical_compare_three_way(left, left + a.size(), right, right + b.size());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void registerLogic(graph::ModelRegistry &registry)
{
    const QString category = QStringLiteral("Logic");
    const QStringList pair {QStringLiteral("A"), QStringLiteral("B")};
    const QStringList truth {QStringLiteral("Result (01/00)")};

    for (const bool equal : {true, false}) {
        CryptoNodeSpec spec;
        spec.name = equal ? QStringLiteral("Equals") : QStringLiteral("Not Equals");
        spec.inputs = pair;
        spec.outputs = truth;
        spec.setup = labelOnly;
        spec.compute = [equal](CryptoModel &model, const CryptoInputs &inputs) {
            return logicResult((inputs.values.at(0) == inputs.values.at(1)) == equal, model);
        };
        add(registry, category, spec, [equal](CryptoModel &, CodeWriter &writer) {
            writer.helpers.insert(QStringLiteral("logic"));
            if (writer.language == Cpp) {
                writeBytesAssignment(
                    writer,
                    QStringLiteral("boolean(%1equal(%2, %3))")
                        .arg(equal ? QString() : QStringLiteral("!"), writer.input(0), writer.input(1)),
                    0);
            } else {
                writer.imports.insert(QStringLiteral("import hmac"));
                writeBytesAssignment(
                    writer,
                    QStringLiteral("boolean(%1hmac.compare_digest(%2, %3))")
                        .arg(equal ? QString() : QStringLiteral("not "), writer.input(0), writer.input(1)),
                    0);
            }
            writeLogicVerdict(writer);
        });
    }

    for (const Comparison &comparison : comparisons()) {
        CryptoNodeSpec spec;
        spec.name = comparison.name;
        spec.inputs = pair;
        spec.outputs = truth;
        spec.setup = [](CryptoModel &model) {
            model.addComboBox(QStringLiteral("mode"), QStringLiteral("Compare as"),
                              {compareNumberCaption, compareBytesCaption}, QString());
            model.displayLabel();
        };
        spec.compute = [comparison](CryptoModel &model, const CryptoInputs &inputs) {
            const int r = compareBytes(inputs.values.at(0), inputs.values.at(1), numericMode(model));
            return logicResult(comparison.holds(r), model);
        };
        add(registry, category, spec, [comparison](CryptoModel &model, CodeWriter &writer) {
            writer.helpers.insert(QStringLiteral("logic"));
            QString expression;
            if (!numericMode(model))
                expression = QStringLiteral("boolean(%1 %3 %2)");
            else if (writer.language == Cpp)
                expression = QStringLiteral("boolean(compare_numbers(%1, %2) %3 0)");
            else
                expression
                    = QStringLiteral("boolean(int.from_bytes(%1, \"big\") %3 int.from_bytes(%2, \"big\"))");
            writeBytesAssignment(writer, expression.arg(writer.input(0), writer.input(1), comparison.symbol),
                                 0);
            writeLogicVerdict(writer);
        });
    }

    CryptoNodeSpec choice;
    choice.name = QStringLiteral("If Else");
    choice.inputs = {QStringLiteral("Condition"), QStringLiteral("Then"), QStringLiteral("Else")};
    choice.outputs = {QStringLiteral("Result")};
    choice.setup = labelOnly;
    choice.compute = [](CryptoModel &model, const CryptoInputs &inputs) {
        const bool condition = truthy(inputs.values.at(0));
        model.setDisplayText(condition ? QStringLiteral("Condition true → Then")
                                       : QStringLiteral("Condition false → Else"));
        return QList<QByteArray> {inputs.values.at(condition ? 1 : 2)};
    };
    add(registry, category, choice, [](CryptoModel &, CodeWriter &writer) {
        const bool cpp = writer.language == Cpp;
        if (cpp)
            writer.helpers.insert(QStringLiteral("logic"));
        const QString expression
            = cpp ? QStringLiteral("truthy(%1) ? %2 : %3") : QStringLiteral("%2 if any(%1) else %3");
        writeBytesAssignment(writer, expression.arg(writer.input(0), writer.input(1), writer.input(2)), 0);
    });

    CryptoNodeSpec negation;
    negation.name = QStringLiteral("Not");
    negation.inputs = {QStringLiteral("Condition")};
    negation.outputs = truth;
    negation.setup = labelOnly;
    negation.compute = [](CryptoModel &model, const CryptoInputs &inputs) {
        return logicResult(!truthy(inputs.values.at(0)), model);
    };
    add(registry, category, negation, [](CryptoModel &, CodeWriter &writer) {
        writer.helpers.insert(QStringLiteral("logic"));
        const QString expression = writer.language == Cpp ? QStringLiteral("boolean(!truthy(%1))")
                                                          : QStringLiteral("boolean(not any(%1))");
        writeBytesAssignment(writer, expression.arg(writer.input(0)), 0);
        writeLogicVerdict(writer);
    });
}
