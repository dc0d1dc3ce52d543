// Where exports and programs are proposed, the suffix a bare name gets, and the save dialog
// that asks about replacing the file that will really be written.
#include "support/TestRegistry.h"

#include "graph/SaveLocation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using graph::SaveLocation;

namespace {

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("old") == 3;
}

// Types the name into the open save dialog and accepts it; answers a question about
// replacing a file with the button given, and then cancels the dialog when it stays open.
struct DialogDriver
{
    QString name;
    QMessageBox::StandardButton replace = QMessageBox::No;
    QString question;
    Qt::TextFormat questionFormat = Qt::AutoText;
    QString dialogFolder;
    QString dialogName;

    void start()
    {
        QTimer::singleShot(0, qApp, [this] { fillIn(); });
    }

    void fillIn()
    {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(0, qApp, [this] { fillIn(); });
            return;
        }
        dialogFolder = dialog->directory().absolutePath();
        dialogName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(name);
        QTimer::singleShot(0, qApp, [this, dialog] { answer(dialog); });
        static_cast<QDialog *>(dialog)->accept(); // as the Save button does
    }

    void answer(QFileDialog *dialog)
    {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            question = box->text();
            questionFormat = box->textFormat();
            box->button(replace)->click();
            if (replace == QMessageBox::No)
                QTimer::singleShot(0, qApp, [dialog] { dialog->reject(); });
        }
    }
};

} // namespace

class TestSaveLocation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void withSuffix_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare name") << "/a/task2"
                                   << "/a/task2.svg";
        QTest::newRow("its own suffix") << "/a/task2.svg"
                                        << "/a/task2.svg";
        QTest::newRow("another suffix") << "/a/task2.png"
                                        << "/a/task2.png";
        QTest::newRow("dotted folder, bare name") << "/a/v1.2/task2"
                                                  << "/a/v1.2/task2.svg";
        QTest::newRow("cancelled") << ""
                                   << "";
    }
    void withSuffix()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(SaveLocation::withSuffix(path, QStringLiteral("svg")), expected);
    }

    void proposals()
    {
        QTemporaryDir project;
        QTemporaryDir chosen;
        SaveLocation location(QStringLiteral("diagram"));
        QCOMPARE(location.proposal(QString(), "svg"), QDir::home().filePath("diagram.svg"));
        const QString task = project.filePath(QStringLiteral("task2.flow"));
        QCOMPARE(location.proposal(task, "png"), project.filePath("task2.png"));

        QCOMPARE(location.chosen(task, chosen.filePath("figure"), "png"), chosen.filePath("figure.png"));
        QCOMPARE(location.proposal(task, "svg"), chosen.filePath("task2.svg"));
        // A cancelled dialog forgets nothing.
        QCOMPARE(location.chosen(task, QString(), "png"), QString());
        QCOMPARE(location.proposal(task, "svg"), chosen.filePath("task2.svg"));
        // Another project is proposed beside itself; a folder that is gone is not proposed.
        QCOMPARE(location.proposal(project.filePath("b.c.flow"), "svg"), project.filePath("b.c.svg"));
        chosen.remove();
        QCOMPARE(location.proposal(task, "svg"), project.filePath("task2.svg"));
    }

    // The standard dialog opens where proposed and gives a bare name the suffix itself, so
    // its question about replacing names the file that would be written.
    void dialogGivesTheSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<int>("replace");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new bare name") << "task2"
                                       << "" << int(QMessageBox::No) << "task2.svg";
        QTest::newRow("typed with its suffix") << "task2.svg"
                                               << "" << int(QMessageBox::No) << "task2.svg";
        QTest::newRow("bare name of an existing file, kept") << "task2"
                                                             << "task2.svg" << int(QMessageBox::No) << "";
        QTest::newRow("bare name of an existing file, replaced")
            << "task2"
            << "task2.svg" << int(QMessageBox::Yes) << "task2.svg";
        QTest::newRow("a file without suffix is not the one asked about")
            << "task2"
            << "task2" << int(QMessageBox::No) << "task2.svg";
        // Shown as HTML, the question would read the image while it is laid out.
        QTest::newRow("a name that looks like markup, kept")
            << "<img src=zero>task2"
            << "<img src=zero>task2.svg" << int(QMessageBox::No) << "";
    }
    void dialogGivesTheSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        QFETCH(int, replace);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        if (!existing.isEmpty())
            QVERIFY(touch(dir.filePath(existing)));
        DialogDriver driver;
        driver.name = typed;
        driver.replace = QMessageBox::StandardButton(replace);
        driver.start();
        const QString answer = graph::askSaveFileName(nullptr, QStringLiteral("Export diagram"),
                                                      dir.filePath(QStringLiteral("proposed.svg")),
                                                      QStringLiteral("SVG (*.svg)"));
        QCOMPARE(QDir(driver.dialogFolder), QDir(dir.path()));
        QCOMPARE(driver.dialogName, QStringLiteral("proposed.svg"));
        QCOMPARE(answer, expected.isEmpty() ? QString() : dir.filePath(expected));
        if (existing.endsWith(QLatin1String("task2.svg"))) {
            QVERIFY2(driver.question.contains(existing), qPrintable(driver.question));
            QCOMPARE(driver.questionFormat, Qt::PlainText);
        } else {
            QCOMPARE(driver.question, QString());
        }
    }

    // A file that cannot be written stays as it was, and the user learns why in the system's
    // words: a full disk, a missing folder or a read-only place each call for something else.
    void writingWholeFilesGivesTheReason_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason"); // empty: any reason the system gives
        QTest::newRow("a removed folder") << "missing" << QString::fromLocal8Bit(std::strerror(ENOENT));
        QTest::newRow("a file in the folder's place")
            << "below a file" << QString::fromLocal8Bit(std::strerror(ENOTDIR));
        QTest::newRow("a full disk") << "full" << QString::fromLocal8Bit(std::strerror(EFBIG));
        QTest::newRow("a folder in the file's place") << "folder" << QString();
        // Read-only for every user, root included.
        QTest::newRow("a read-only file system") << "proc" << QString();
    }

    void writingWholeFilesGivesTheReason()
    {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("kept.flow"));
        QVERIFY(touch(path));
        const QByteArray bytes(4096, 'n');
        QString given;
        bool written = true;
        if (where == QLatin1String("missing")) {
            written
                = graph::writeWholeFile(dir.filePath(QStringLiteral("gone/p.flow")), bytes, {}, true, &given);
        } else if (where == QLatin1String("below a file")) {
            written = graph::writeWholeFile(path + QStringLiteral("/p.flow"), bytes, {}, false, &given);
        } else if (where == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("p.flow")));
            written = graph::writeWholeFile(dir.filePath(QStringLiteral("p.flow")), bytes, {}, false, &given);
        } else if (where == QLatin1String("proc")) {
            if (!QFileInfo(QStringLiteral("/proc/self")).exists())
                QSKIP("No /proc here");
            written = graph::writeWholeFile(QStringLiteral("/proc/p.flow"), bytes, {}, false, &given);
        } else {
            // The disk fills up part way: the file size limit stops the write half done.
            struct rlimit saved {};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = saved;
            small.rlim_cur = 100;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            written = graph::writeWholeFile(path, bytes, {}, true, &given);
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previousHandler);
        }
        QVERIFY(!written);
        if (reason.isEmpty())
            QVERIFY2(!given.isEmpty() && given != QLatin1String("Unknown error"), qPrintable(given));
        else
            QCOMPARE(given, reason);
        QCOMPARE(graph::cannotWriteMessage(QStringLiteral("p.flow"), given),
                 QStringLiteral("Cannot write p.flow: ") + given);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"kept.flow"});
    }

    void noReasonNoColon()
    {
        QCOMPARE(graph::cannotWriteMessage(QStringLiteral("/a/p.flow"), QString()),
                 QStringLiteral("Cannot write /a/p.flow"));
    }
};

TEMBRIX_TEST(TestSaveLocation)
#include "tst_savelocation.moc"
