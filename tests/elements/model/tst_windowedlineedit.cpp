#include "elements/model/CryptoModel.h"
#include "elements/model/WindowedLineEdit.h"
#include "support/TestRegistry.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// A text whose every stretch differs from every other: position i holds a letter of i.
QString numbered(qsizetype length)
{
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QLatin1Char(char('a' + (i * 7 + i / 26) % 26));
    return text;
}

using Keys = std::function<void(WindowedLineEdit &)>;

void press(WindowedLineEdit &edit, QKeySequence::StandardKey key)
{
    const QKeySequence sequence(key);
    QTest::keyClick(&edit, sequence[0].key(), sequence[0].keyboardModifiers());
}

} // namespace

Q_DECLARE_METATYPE(Keys)

// The line edit of long texts: the user works on the whole text, while Qt only ever lays out
// a stretch of it.
class TestWindowedLineEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shortTextsAreHeldWhole();
    void longTextsAreHeldInStretches();
    void editsReachTheWholeText_data();
    void editsReachTheWholeText();
    void aLongPasteNeverPassesWhole();
    void shrinkingHoldsTheTextWholeAgain();
    void clearButtonClearsTheWholeText();
    void elementsKeepLongTexts();
};

void TestWindowedLineEdit::shortTextsAreHeldWhole()
{
    WindowedLineEdit edit;
    QSignalSpy changed(&edit, &WindowedLineEdit::wholeTextChanged);
    edit.setWholeText(QStringLiteral("Hello"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!edit.isWindowed());
    QCOMPARE(edit.text(), QStringLiteral("Hello"));
    edit.setWholeText(QStringLiteral("Hello"));
    QCOMPARE(changed.count(), 1);
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(edit.wholeText(), QStringLiteral("Helloab"));
    // Text set through the line edit itself counts as well.
    edit.setText(QStringLiteral("x"));
    QCOMPARE(edit.wholeText(), QStringLiteral("x"));
    QCOMPARE(changed.count(), 4);
}

void TestWindowedLineEdit::longTextsAreHeldInStretches()
{
    const QString text = numbered(100000);
    WindowedLineEdit edit;
    QSignalSpy changed(&edit, &WindowedLineEdit::wholeTextChanged);
    edit.setWholeText(text);
    QCOMPARE(changed.count(), 1);
    QVERIFY(edit.isWindowed());
    QCOMPARE(edit.wholeText(), text);
    QVERIFY(edit.text().size() <= WindowedLineEdit::stretchLength);
    // As QLineEdit::setText: the cursor at the end.
    QVERIFY(text.endsWith(edit.text()));
    QCOMPARE(edit.cursorPosition(), edit.text().size());
}

void TestWindowedLineEdit::editsReachTheWholeText_data()
{
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<QString>("expected"); // from the text "T" of 100000 characters
    const QString text = numbered(100000);
    QTest::newRow("typing at the end")
        << Keys([](WindowedLineEdit &e) { QTest::keyClicks(&e, "xy"); }) << text + "xy";
    QTest::newRow("typing at the start") << Keys([](WindowedLineEdit &e) {
        press(e, QKeySequence::MoveToStartOfLine);
        QTest::keyClicks(&e, "xy");
    }) << "xy" + text;
    QTest::newRow("back at the end") << Keys([](WindowedLineEdit &e) {
        press(e, QKeySequence::MoveToStartOfLine);
        press(e, QKeySequence::MoveToEndOfLine);
        QTest::keyClick(&e, Qt::Key_Backspace);
    }) << text.chopped(1);
    // Far past the first stretch's start: the stretch follows the cursor.
    QTest::newRow("typing 12000 to the left") << Keys([](WindowedLineEdit &e) {
        for (int i = 0; i < 12000; ++i)
            QTest::keyClick(&e, Qt::Key_Left);
        QTest::keyClicks(&e, "x");
    }) << QString(text).insert(100000 - 12000, "x");
    QTest::newRow("deleting 9000 to the right of the start") << Keys([](WindowedLineEdit &e) {
        press(e, QKeySequence::MoveToStartOfLine);
        for (int i = 0; i < 9000; ++i)
            QTest::keyClick(&e, Qt::Key_Right);
        QTest::keyClick(&e, Qt::Key_Delete);
    }) << QString(text).remove(9000, 1);
    QTest::newRow("select all and type") << Keys([](WindowedLineEdit &e) {
        press(e, QKeySequence::SelectAll);
        QTest::keyClicks(&e, "z");
    }) << "z";
    QTest::newRow("select all and delete") << Keys([](WindowedLineEdit &e) {
        press(e, QKeySequence::SelectAll);
        QTest::keyClick(&e, Qt::Key_Delete);
    }) << QString();
    QTest::newRow("undo within the stretch") << Keys([](WindowedLineEdit &e) {
        QTest::keyClicks(&e, "ab");
        press(e, QKeySequence::Undo);
    }) << text;
    QTest::newRow("select to the start and cut") << Keys([](WindowedLineEdit &e) {
        press(e, QKeySequence::MoveToStartOfLine);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(&e, Qt::Key_Right);
        press(e, QKeySequence::SelectStartOfLine);
        press(e, QKeySequence::Cut);
    }) << text.mid(10);
}

void TestWindowedLineEdit::editsReachTheWholeText()
{
    QFETCH(Keys, keys);
    QFETCH(QString, expected);
    WindowedLineEdit edit;
    edit.setWholeText(numbered(100000));
    keys(edit);
    QCOMPARE(edit.wholeText().size(), expected.size());
    QCOMPARE(edit.wholeText(), expected);
    // The line edit proper never holds the whole text.
    QVERIFY(edit.text().size() <= WindowedLineEdit::stretchLength + 8);
}

void TestWindowedLineEdit::aLongPasteNeverPassesWhole()
{
    const QString text = numbered(50000);
    QGuiApplication::clipboard()->setText(text);
    WindowedLineEdit edit;
    edit.setWholeText(QStringLiteral("[]"));
    press(edit, QKeySequence::MoveToStartOfLine);
    QTest::keyClick(&edit, Qt::Key_Right);
    press(edit, QKeySequence::Paste);
    QVERIFY(edit.isWindowed());
    QCOMPARE(edit.wholeText(), "[" + text + "]");
    QTest::keyClicks(&edit, "!");
    QCOMPARE(edit.wholeText(), "[" + text + "!]");

    // Select All and Copy hand out the whole text, not the stretch.
    QGuiApplication::clipboard()->clear();
    press(edit, QKeySequence::SelectAll);
    press(edit, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), edit.wholeText());
}

// Shift with Home or End selects past the stretch; once the text is short the line edit holds it
// whole again.
void TestWindowedLineEdit::shrinkingHoldsTheTextWholeAgain()
{
    const QString text = numbered(25000);
    WindowedLineEdit edit;
    edit.setWholeText(text);
    press(edit, QKeySequence::MoveToStartOfLine);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&edit, Qt::Key_Right);
    press(edit, QKeySequence::SelectEndOfLine);
    QVERIFY(edit.isWindowed());
    QGuiApplication::clipboard()->clear();
    press(edit, QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(10));
    QTest::keyClick(&edit, Qt::Key_Delete);
    QCOMPARE(edit.wholeText(), text.left(10));
    QVERIFY(!edit.isWindowed());
    QCOMPARE(edit.text(), text.left(10));
    QCOMPARE(edit.cursorPosition(), 10);
}

// The clear button, and QLineEdit's own setText and clear, replace the whole text as they would
// in any line edit.
void TestWindowedLineEdit::clearButtonClearsTheWholeText()
{
    WindowedLineEdit edit;
    edit.setClearButtonEnabled(true);
    edit.setWholeText(numbered(60000));
    QSignalSpy changed(&edit, &WindowedLineEdit::wholeTextChanged);
    auto *clear = edit.findChild<QToolButton *>();
    QVERIFY(clear);
    clear->click();
    QCOMPARE(edit.wholeText(), QString());
    QCOMPARE(changed.count(), 1);

    edit.setWholeText(numbered(60000));
    edit.setText(QStringLiteral("short"));
    QCOMPARE(edit.wholeText(), QStringLiteral("short"));
    edit.setWholeText(numbered(60000));
    edit.clear();
    QCOMPARE(edit.wholeText(), QString());
}

// Options and notes of elements use it: what an element computes, saves and restores is the
// whole text.
void TestWindowedLineEdit::elementsKeepLongTexts()
{
    CryptoNodeSpec spec;
    spec.name = QStringLiteral("Probe");
    spec.outputs = {QStringLiteral("Out")};
    spec.setup = [](CryptoModel &model) { model.addLineEdit(QStringLiteral("text"), QString(), QString()); };
    spec.compute = [](CryptoModel &model, const CryptoInputs &) {
        return QList<QByteArray> {model.optionText(QStringLiteral("text")).toUtf8()};
    };
    CryptoModel model(spec);
    const QString text = numbered(300000);
    const QString note = QStringLiteral(" ") + numbered(40000) + QStringLiteral(" ");
    model.restore(
        QJsonObject {{"name", "Probe"}, {"options", QJsonObject {{"text", text}}}, {"description", note}});
    QCOMPARE(model.output(0), text.toUtf8());
    QCOMPARE(model.description(), note.trimmed());
    const QJsonObject saved = model.save();
    QCOMPARE(saved.value("options").toObject().value("text").toString(), text);
    QCOMPARE(saved.value("description").toString(), note);

    const QList<WindowedLineEdit *> edits = model.detailsWidget()->findChildren<WindowedLineEdit *>();
    QCOMPARE(edits.size(), 2);
    for (WindowedLineEdit *edit : edits) {
        QVERIFY(edit->isWindowed());
        QVERIFY(edit->text().size() <= WindowedLineEdit::stretchLength);
    }
    // A keystroke reaches the element with the whole text.
    WindowedLineEdit *option
        = edits.first()->objectName() == QLatin1String("elementDescription") ? edits.last() : edits.first();
    QTest::keyClicks(option, "!");
    QCOMPARE(model.output(0), (text + "!").toUtf8());
}

TEMBRIX_TEST(TestWindowedLineEdit)
#include "tst_windowedlineedit.moc"
