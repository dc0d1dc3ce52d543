// Fuzz target: a project file opened as the main window opens it. Loading any bytes must
// end (no hang, no unbounded memory), and a loaded project must save, load and save to the
// same bytes.

#include "FuzzTarget.h"
#include "elements/model/CryptoModel.h"

#include "elements/catalogue/CryptoNodes.h"
#include "elements/catalogue/PublicKey.h"
#include "elements/model/OpenSslHelpers.h"
#include "elements/model/ValueSizeLimit.h"
#include "graph/GraphScene.h"
#include "graph/JsonText.h"

#include <QApplication>
#include <QJsonDocument>

#include <cstdlib>
#include <memory>

namespace {

graph::GraphScene *scene = nullptr;

bool load(const QByteArray &text)
{
    scene->clear();
    const KeyGenerationDeferral restoring;
    bool ok = false;
    scene->load(text, &ok);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's warnings on every new editor would bury libFuzzer's report.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) { });
    // Kept until the process ends: a project's widgets must not outlive the application.
    [[maybe_unused]] static auto *application = new QApplication(*argc, *argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tembrix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tembrix fuzzing"));
    loadProviders();
    // Small values and a hundredth of each work bound keep one input well under a second;
    // the limits themselves are what is being exercised.
    setValueSizeLimit(1 << 20);
    setWorkShare(fuzzWorkShare);
    auto registry = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*registry);
    scene = new graph::GraphScene(registry);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!load(text))
        return 0;
    const QByteArray saved = scene->save();
    // The project text is written without QJsonDocument, but must read as its own bytes would,
    // where a string that opens with U+FEFF has it escaped (Qt's reader drops it as it is).
    if (graph::withOpeningMarksEscaped(QJsonDocument::fromJson(saved).toJson(QJsonDocument::Indented))
        != saved)
        std::abort();
    load(saved);
    if (scene->save() != saved)
        std::abort(); // save, load and save must give the same bytes
    return 0;
}
