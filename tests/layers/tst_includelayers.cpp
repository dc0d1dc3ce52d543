#include "support/TestRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

namespace {

// The libraries from the bottom up; a folder may include its own headers and those of
// folders on lower rungs, never those of its own rung or above.
const QList<QStringList> stack {
    {QStringLiteral("theme")},
    {QStringLiteral("graph")},
    {QStringLiteral("elements/model")},
    {QStringLiteral("elements/code")},
    {QStringLiteral("elements/catalogue")},
    {QStringLiteral("codegen"), QStringLiteral("info"), QStringLiteral("diagram")},
    {QStringLiteral("app")},
};

int rungOf(const QString &folder)
{
    for (int rung = 0; rung < stack.size(); ++rung) {
        if (stack.at(rung).contains(folder))
            return rung;
    }
    return -1;
}

// Files by their path under src/, with the quoted includes of each.
using SourceTree = QHash<QString, QStringList>;

// Headers that the build generates beside the sources (uic's forms, moc's output).
bool generated(const QString &include)
{
    static const QRegularExpression pattern(QStringLiteral("^(ui_\\w+\\.h|moc_\\w+\\.cpp|\\w+\\.moc)$"));
    return pattern.match(include).hasMatch();
}

// One line per include that is spelled wrong or runs up the stack.
QStringList violations(const SourceTree &tree)
{
    QStringList found;
    for (auto it = tree.constBegin(); it != tree.constEnd(); ++it) {
        const QString &file = it.key();
        const QString folder = QFileInfo(file).path();
        const int rung = rungOf(folder);
        if (rung < 0) {
            found.append(QStringLiteral("%1: folder is not a library of the stack").arg(file));
            continue;
        }
        for (const QString &include : it.value()) {
            if (generated(include))
                continue;
            if (!include.contains(QLatin1Char('/'))) {
                if (!tree.contains(folder + QLatin1Char('/') + include))
                    found.append(QStringLiteral("%1: \"%2\" is not in its folder").arg(file, include));
                continue;
            }
            if (!tree.contains(include)) {
                found.append(QStringLiteral("%1: \"%2\" is not a path under src/").arg(file, include));
                continue;
            }
            const QString target = QFileInfo(include).path();
            if (target == folder) {
                found.append(QStringLiteral("%1: \"%2\" names its own folder").arg(file, include));
                continue;
            }
            if (rungOf(target) >= rung)
                found.append(QStringLiteral("%1: \"%2\" runs up the stack").arg(file, include));
        }
    }
    found.sort();
    return found;
}

SourceTree readTree(const QString &root)
{
    static const QRegularExpression includeLine(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                                QRegularExpression::MultilineOption);
    SourceTree tree;
    const QDir base(root);
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList includes;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch &match : includeLine.globalMatch(text))
            includes.append(match.captured(1));
        tree.insert(base.relativeFilePath(path), includes);
    }
    return tree;
}

} // namespace

class TestIncludeLayers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rules_data();
    void rules();
    void sourceTree();
};

void TestIncludeLayers::rules_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("include");
    QTest::addColumn<bool>("allowed");

    const auto row = [](const char *name, const char *file, const char *include, bool allowed) {
        QTest::newRow(name) << QString::fromLatin1(file) << QString::fromLatin1(include) << allowed;
    };
    row("down one rung", "graph/GraphScene.cpp", "theme/Constants.h", true);
    row("down several rungs", "app/MainWindow.cpp", "elements/model/CryptoModel.h", true);
    row("own folder, bare", "graph/GraphScene.cpp", "NodeItem.h", true);
    row("generated form", "app/MainWindow.cpp", "ui_MainWindow.h", true);
    row("up one rung", "elements/model/CryptoModel.cpp", "elements/code/CodeWriter.h", false);
    row("up to the top", "theme/Constants.cpp", "app/MainWindow.h", false);
    row("sibling on the same rung", "info/InfoPanel.cpp", "diagram/Diagram.h", false);
    row("own folder, by path", "graph/GraphScene.cpp", "graph/NodeItem.h", false);
    row("other folder, bare", "app/MainWindow.cpp", "GraphScene.h", false);
    row("through a parent", "app/MainWindow.cpp", "../graph/GraphScene.h", false);
    row("folder outside the stack", "tools/Tool.cpp", "theme/Constants.h", false);
}

void TestIncludeLayers::rules()
{
    QFETCH(QString, file);
    QFETCH(QString, include);
    QFETCH(bool, allowed);

    SourceTree tree {
        {QStringLiteral("theme/Constants.h"), {}},
        {QStringLiteral("graph/NodeItem.h"), {}},
        {QStringLiteral("graph/GraphScene.h"), {}},
        {QStringLiteral("elements/model/CryptoModel.h"), {}},
        {QStringLiteral("elements/code/CodeWriter.h"), {}},
        {QStringLiteral("diagram/Diagram.h"), {}},
        {QStringLiteral("app/MainWindow.h"), {}},
    };
    tree.insert(file, {include});
    const QStringList found = violations(tree);
    QVERIFY2(found.isEmpty() == allowed, qPrintable(found.join(QLatin1Char('\n'))));
}

void TestIncludeLayers::sourceTree()
{
    const SourceTree tree = readTree(QStringLiteral(TEMBRIX_SOURCE_DIR "/src"));
    QVERIFY(tree.size() > 100);
    const QStringList found = violations(tree);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

TEMBRIX_TEST(TestIncludeLayers)

#include "tst_includelayers.moc"
