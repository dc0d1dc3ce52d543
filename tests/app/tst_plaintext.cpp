// File names and project content reach the user in message boxes, labels and tool tips. Qt
// shows a text as HTML when it looks like markup, and an <img> in HTML is opened and read while
// the text is laid out: a FIFO then holds the window for good, a device exhausts its memory.
// Every box the window shows is driven here with such names and content, through the real
// QMessageBox, and must show its text as plain text without ever opening the file it names.
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "elements/catalogue/CryptoNodes.h"
#include "graph/GraphScene.h"
#include "support/TestRegistry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Answers every message box as it is shown, with the button given for its title (else its
// escape button), and records what it showed and how.
class BoxAnswerer : public QObject
{
public:
    struct Shown
    {
        QString title;
        QString text;
        Qt::TextFormat format;
    };
    QList<Shown> shown;
    QHash<QString, QMessageBox::StandardButton> answers;

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(object);
        if (!box || event->type() != QEvent::Show)
            return false;
        shown.append({box->windowTitle(), box->text(), box->textFormat()});
        const QMessageBox::StandardButton answer = answers.value(box->windowTitle(), QMessageBox::NoButton);
        QMetaObject::invokeMethod(
            box,
            [box = QPointer<QMessageBox>(box), answer] {
                if (!box)
                    return;
                QAbstractButton *button = answer != QMessageBox::NoButton ? box->button(answer) : nullptr;
                if (!button)
                    button = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
                button->click();
            },
            Qt::QueuedConnection);
        return false;
    }
};

// Tells whether anyone opened a FIFO for reading: a reader waits in open() until a writer
// comes, and a writer that does not wait gets in only while a reader is there. Whoever read
// it gets its end at once, so that a fault shows as a failed check rather than a hung test.
class FifoWatch
{
public:
    explicit FifoWatch(const QStringList &paths)
        : watcher([this, paths] {
            QList<QByteArray> fifos;
            for (const QString &path : paths)
                fifos << QFile::encodeName(path);
            while (!stop) {
                for (const QByteArray &fifo : std::as_const(fifos)) {
                    const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        opened = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })
    { }
    ~FifoWatch()
    {
        stop = true;
        watcher.join();
    }
    bool wasOpened() const { return opened; }

private:
    std::atomic<bool> stop {false};
    std::atomic<bool> opened {false};
    std::thread watcher;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray projectWithTypes(const QStringList &types)
{
    QJsonArray nodes;
    for (const QString &type : types)
        nodes.append(QJsonObject {{"model", QJsonObject {{"name", type}}}});
    return QJsonDocument(QJsonObject {{"nodes", nodes}, {"connections", QJsonArray()}}).toJson();
}

} // namespace

class TestPlainText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void boxes_data();
    void boxes();

private:
    QTemporaryDir settingsDir;
    std::shared_ptr<graph::ModelRegistry> registry;
};

void TestPlainText::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    setUpApplication();
    auto catalogue = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*catalogue);
    registry = std::make_shared<graph::ModelRegistry>();
    const QString type = QStringLiteral("Text Source");
    registry->registerModel(catalogue->category(type), [catalogue, type] { return catalogue->create(type); });
}

void TestPlainText::boxes_data()
{
    // How a name is marked up; %1 stands for the path of a FIFO.
    QTest::addColumn<QString>("markup");
    QTest::newRow("image of a FIFO") << QStringLiteral("<img src=\"%1\">");
    QTest::newRow("bold, then an image") << QStringLiteral("<b>Lesson <img src='%1'>");
    QTest::newRow("an entity") << QStringLiteral("a &lt; b <img src=%1>");
    QTest::newRow("a table") << QStringLiteral("<table><tr><td><img src=\"%1\">");
}

// Every box the window shows on Open, Save, Save As and the unsaved-changes question, with a
// file name or a project content that looks like markup.
void TestPlainText::boxes()
{
    QFETCH(QString, markup);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("a-fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString html = markup.arg(fifo);
    // A file name holds no "/": the names quote the FIFO by its name in the folder, which is
    // where a relative image path is looked for.
    const QString htmlName = markup.arg(QStringLiteral("a-fifo"));
    const QString formerFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto back = qScopeGuard([&formerFolder] { QDir::setCurrent(formerFolder); });

    const QString partly = dir.filePath(htmlName + QStringLiteral(" lesson.flow"));
    QVERIFY(writeFile(partly, projectWithTypes({QStringLiteral("Text Source"), html})));
    const QString broken = dir.filePath(QStringLiteral("<b>broken ") + htmlName + QStringLiteral(".flow"));
    QVERIFY(writeFile(broken, "not a project " + html.toUtf8()));
    const QString missing = dir.filePath(htmlName + QStringLiteral(" gone.flow"));
    const QString special = dir.filePath(htmlName + QStringLiteral(" special.flow"));
    QVERIFY(::mkfifo(QFile::encodeName(special).constData(), 0600) == 0);
    const QString unwritable
        = dir.filePath(QStringLiteral("no folder/") + htmlName + QStringLiteral(".flow"));
    const QString bare = dir.filePath(htmlName + QStringLiteral(" again"));
    QVERIFY(writeFile(bare + QStringLiteral(".flow"), "{}"));

    BoxAnswerer answerer;
    answerer.answers.insert(QStringLiteral("Unsaved changes"), QMessageBox::Discard);
    answerer.answers.insert(QStringLiteral("Save Project"), QMessageBox::No);
    answerer.answers.insert(QStringLiteral("Save Project As"), QMessageBox::No);
    qApp->installEventFilter(&answerer);
    const auto removeFilter = qScopeGuard([&answerer] { qApp->removeEventFilter(&answerer); });
    const FifoWatch watch({fifo, special});

    QStringList openAnswers {missing, special, broken, partly, partly};
    QStringList saveAnswers {unwritable, bare};
    MainWindow window(registry);
    ShellDialogs dialogs = ShellDialogs::standard();
    dialogs.openFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    };
    dialogs.saveFileName = [&](QWidget *, const QString &, const QString &, const QString &) {
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    };
    window.setDialogs(dialogs);
    window.show();

    window.openProject(); // cannot read
    window.openProject(); // not a regular file
    window.openProject(); // not a project
    window.openProject(); // partly loaded
    QCOMPARE(window.currentProjectPath(), partly);
    QVERIFY(window.graphScene()->addNode(QStringLiteral("Text Source"), QPointF(400, 0)));
    window.openProject(); // unsaved changes, then partly loaded again
    QVERIFY(!window.saveProject()); // was only partly loaded: not replaced
    QVERIFY(!window.saveProjectAs()); // cannot write
    QVERIFY(!window.saveProjectAs()); // the name with its suffix exists: not replaced

    // The worst a markup text did: open the file its image names.
    QVERIFY(!watch.wasOpened());
    QStringList titles;
    for (const BoxAnswerer::Shown &box : std::as_const(answerer.shown)) {
        titles << box.title;
        QVERIFY2(box.format == Qt::PlainText, qPrintable(box.title + QStringLiteral(": ") + box.text));
    }
    QCOMPARE(titles,
             (QStringList {"Open Project", "Open Project", "Open Project", "Project partly loaded",
                           "Unsaved changes", "Project partly loaded", "Save Project", "Save Project",
                           "Save Project As"}));
    // Each names the file, or quotes the project, as it is.
    for (const BoxAnswerer::Shown &box : std::as_const(answerer.shown))
        QVERIFY2(box.text.contains(htmlName) || box.text.contains(html), qPrintable(box.text));
    QVERIFY2(answerer.shown.at(3).text.contains(QStringLiteral("Unknown element type “") + html + "”"),
             qPrintable(answerer.shown.at(3).text));

    // Whatever labels the window holds now show what they hold as it is.
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        if (label->text().contains(QLatin1Char('<')))
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
    }
}

TEMBRIX_TEST(TestPlainText)
#include "tst_plaintext.moc"
