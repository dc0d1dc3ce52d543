#include "support/TestRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// A colour written as numbers (QColor(53, 53, 53), "#323232"); names such as Qt::white and
// colours computed from the theme's are fine.
const QRegularExpression &colourLiteral()
{
    static const QRegularExpression pattern(QStringLiteral(
        "QColor\\s*\\(\\s*(0x[0-9a-fA-F]+|\\d+)|#[0-9a-fA-F]{6}\\b|#[0-9a-fA-F]{3}\\b(?![0-9a-fA-F])"));
    return pattern;
}

// "file:line: text" for every colour literal of a C++ source under root outside the theme.
QStringList literalsOutsideTheTheme(const QString &root)
{
    QStringList found;
    const QDir base(root);
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        if (relative.startsWith(QLatin1String("theme/")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (colourLiteral().match(lines.at(i)).hasMatch())
                found.append(QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines.at(i).trimmed()));
        }
    }
    return found;
}

} // namespace

class TestThemeColours : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pattern_data();
    void pattern();
    void sourceTree();
};

void TestThemeColours::pattern_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("literal");

    QTest::newRow("decimal QColor") << QStringLiteral("setBackgroundBrush(QColor(53, 53, 53));") << true;
    QTest::newRow("hex QColor") << QStringLiteral("QColor(0x9a, 0x9a, 0x9a)") << true;
    QTest::newRow("style sheet colour") << QStringLiteral("\"color: #9a9a9a; font-size: 11px;\"") << true;
    QTest::newRow("short style sheet colour") << QStringLiteral("\"background: #fff\"") << true;
    QTest::newRow("named colour") << QStringLiteral("painter->setPen(Qt::white);") << false;
    QTest::newRow("theme colour") << QStringLiteral("QColor(canvasLook::wire).darker(120)") << false;
    QTest::newRow("HTML entity") << QStringLiteral("\"&#8212;\"") << false;
    QTest::newRow("object name selector") << QStringLiteral("\"#zoomLevel:hover\"") << false;
}

void TestThemeColours::pattern()
{
    QFETCH(QString, line);
    QFETCH(bool, literal);
    QCOMPARE(colourLiteral().match(line).hasMatch(), literal);
}

void TestThemeColours::sourceTree()
{
    const QStringList found = literalsOutsideTheTheme(QStringLiteral(TEMBRIX_SOURCE_DIR "/src"));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

TEMBRIX_TEST(TestThemeColours)

#include "tst_themecolours.moc"
