#include "LineEditSupport.h"
#include "elements/model/CryptoModel.h"
#include "elements/model/WindowedLineEdit.h"
#include "graph/EditorUndo.h"
#include "support/TestRegistry.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QJsonObject>
#include <QMenu>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <limits>
#include <optional>
#include <utility>

namespace {

using Keys = std::function<void(WindowedLineEdit &)>;
using Steps = std::function<void(QLineEdit &)>;

// The pieces texts are made of, per alphabet: whole clusters, so that typed text is what a
// user could type.
QStringList pieces(const QString &alphabet)
{
    if (alphabet == QLatin1String("ASCII"))
        return {"a", "b", "Z", "7", " ", ".", "-", "_", "q"};
    if (alphabet == QLatin1String("CJK"))
        return {"漢", "字", "中", "文", "\U00020000", "\U0002A6A5", "、", " ", "の"};
    if (alphabet == QLatin1String("emoji"))
        return {"😀", "👍🏽", "🇩🇪", "👨‍👩‍👧", "\U0001D11E", "a", " ", "✓"};
    if (alphabet == QLatin1String("combining marks"))
        return {"e\u0301", "a\u0308\u0323", "n\u0303", "o", " ", "Z\u0335", "\u0915\u094D\u0937"};
    // Hebrew, Arabic and Latin mixed, with digits between.
    return {"ש", "ל", "ו", "ם", "ع", "ر", "ب", "ي", " ", "1", "2", "a", "b", "."};
}

} // namespace

Q_DECLARE_METATYPE(Keys)
Q_DECLARE_METATYPE(Steps)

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
    void takesALongTextAsItIs();
    void clearButtonClearsTheWholeText();
    void elementsKeepLongTexts();
    void actsAsAPlainLineEdit_data();
    void actsAsAPlainLineEdit();
    void randomSessionsMatchAPlainLineEdit_data();
    void randomSessionsMatchAPlainLineEdit();
    void doubleClicksSelectThePlainLineEditsWord_data();
    void doubleClicksSelectThePlainLineEditsWord();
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

// A long text read for the field alone, with room to type, is held where it is; one that is
// shared is copied with room, and its other holders never see the field's edits.
void TestWindowedLineEdit::takesALongTextAsItIs()
{
    WindowedLineEdit edit;
    QSignalSpy changed(&edit, &WindowedLineEdit::wholeTextChanged);
    const QString expected = numbered(60000);
    QString roomy = numbered(60000);
    roomy.reserve(WindowedLineEdit::roomToType(roomy.size()));
    const void *buffer = roomy.constData();
    edit.setWholeText(std::move(roomy));
    QCOMPARE(changed.count(), 1);
    QVERIFY(edit.isWindowed());
    QCOMPARE(static_cast<const void *>(edit.wholeText().constData()), buffer);
    QCOMPARE(edit.wholeText(), expected);
    QCOMPARE(edit.wholeCursorPosition(), expected.size());
    type(edit, QStringLiteral("!"));
    QCOMPARE(edit.wholeText(), expected + QStringLiteral("!"));
    QCOMPARE(static_cast<const void *>(edit.wholeText().constData()), buffer);

    QString shared = numbered(70000);
    shared.reserve(WindowedLineEdit::roomToType(shared.size()));
    const QString holder = shared;
    edit.setWholeText(std::move(shared));
    type(edit, QStringLiteral("?"));
    QCOMPARE(edit.wholeText(), numbered(70000) + QStringLiteral("?"));
    QCOMPARE(holder, numbered(70000));

    // Without room it is copied into a buffer that has it.
    edit.setWholeText(numbered(80000));
    QVERIFY(edit.wholeText().capacity() >= WindowedLineEdit::roomToType(edit.wholeText().size()));
    QCOMPARE(changed.count(), 5);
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

// The faults a user met: each row does the same to a windowed field and to a plain line edit
// holding the same long text, and the user must see the same in both.
void TestWindowedLineEdit::actsAsAPlainLineEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("expected"); // the text after the steps; null: as a plain line edit shows it
    const QString latin = numbered(30000);
    // Select All, then a click on another tab and back: the line edit shows no selection, so
    // a key acts at the cursor alone.
    QTest::newRow("focus away after Select All, then a key") << latin << Steps([](QLineEdit &e) {
        press(e, QKeySequence::SelectAll);
        focusAway(e, Qt::MouseFocusReason, Qt::MouseFocusReason);
        type(e, "x");
    }) << QString();
    QTest::newRow("focus away after Select All, then Backspace") << latin << Steps([](QLineEdit &e) {
        press(e, QKeySequence::SelectAll);
        focusAway(e, Qt::OtherFocusReason, Qt::OtherFocusReason);
        QTest::keyClick(&e, Qt::Key_Backspace);
    }) << QString();
    // Another window taking the focus leaves the selection, as does a menu.
    QTest::newRow("window switch after Select All, then a key") << latin << Steps([](QLineEdit &e) {
        press(e, QKeySequence::SelectAll);
        focusAway(e, Qt::ActiveWindowFocusReason, Qt::ActiveWindowFocusReason);
        type(e, "x");
    }) << QString();
    QTest::newRow("tabbing in selects all") << latin << Steps([](QLineEdit &e) {
        press(e, QKeySequence::MoveToStartOfLine);
        focusAway(e, Qt::TabFocusReason, Qt::TabFocusReason);
        type(e, "x");
    }) << QString();
    QTest::newRow("a character outside the BMP over Select All") << latin << Steps([](QLineEdit &e) {
        press(e, QKeySequence::SelectAll);
        type(e, QStringLiteral("\U0001F600"));
    }) << QString();
    QTest::newRow("an input method's text over Select All")
        << QString(30000, QChar(0x5B57)) << Steps([](QLineEdit &e) {
               press(e, QKeySequence::SelectAll);
               commit(e, QStringLiteral("漢"));
           })
        << QString();
    // Selecting word by word past the end of the stretch, and back past its start: the
    // selection keeps where it began. A plain line edit would lay the whole text out at each
    // key, so these rows say what it shows.
    QString words;
    for (int i = 0; i < 1500; ++i)
        words += QStringLiteral("word%1 ").arg(i, 15, 10, QLatin1Char('0'));
    QTest::newRow("Shift+Right past the end of the stretch") << words << Steps([](QLineEdit &e) {
        press(e, QKeySequence::MoveToStartOfLine);
        for (int i = 0; i < 450; ++i)
            press(e, QKeySequence::SelectNextWord);
        press(e, QKeySequence::Cut);
    }) << words.mid(450 * 20);
    QTest::newRow("Shift+Left past the start of the stretch") << words << Steps([](QLineEdit &e) {
        for (int i = 0; i < 450; ++i)
            press(e, QKeySequence::SelectPreviousWord);
        QTest::keyClick(&e, Qt::Key_Delete);
    }) << words.first(words.size() - 450 * 20);
    // The text reads right to left from its first letter on; the stretch at its end has none.
    QTest::newRow("arrows in a right-to-left text") << QStringLiteral("שלום ")
            + latin << Steps([](QLineEdit &e) {
        for (int i = 0; i < 3000; ++i)
            press(e, QKeySequence::MoveToNextChar);
        type(e, "x");
    }) << QString();
    QTest::newRow("a word longer than the stretch") << latin << Steps([](QLineEdit &e) {
        press(e, QKeySequence::SelectPreviousWord);
        type(e, "x");
    }) << QString();

    // The mouse, at the sizes users met: a triple click selects the whole text, a double click
    // a word however long, and a drag reaches past the ends of the stretch.
    QString sentence;
    while (sentence.size() < 100008)
        sentence += QStringLiteral("the quick brown fox ");
    sentence.truncate(100008);
    QTest::newRow("triple click, then a key") << sentence << Steps([](QLineEdit &e) {
        tripleClick(e, inside(e));
        type(e, "x");
    }) << QStringLiteral("x");
    QString hex;
    for (int i = 0; i < 40000; ++i)
        hex += QLatin1Char("0123456789abcdef"[(i * 7) % 16]);
    QTest::newRow("double click in 40,000 hex digits, then Delete") << hex << Steps([](QLineEdit &e) {
        doubleClick(e, inside(e));
        QTest::keyClick(&e, Qt::Key_Delete);
    }) << QString();
    const QString longWord = QStringLiteral("before ") + hex + QStringLiteral(" after");
    QTest::newRow("double click in a word longer than the stretch, then a key")
        << longWord << Steps([](QLineEdit &e) {
               doubleClick(e, inside(e));
               type(e, "x");
           })
        << QStringLiteral("before x after");
    QTest::newRow("drag from the end past the start, then Delete") << sentence << Steps([](QLineEdit &e) {
        const QPoint end(10000000, e.height() / 2);
        mouse(e, QEvent::MouseButtonPress, end);
        for (int i = 0; i < 100; ++i)
            mouse(e, QEvent::MouseMove, QPoint(-20, end.y()));
        mouse(e, QEvent::MouseButtonRelease, QPoint(-20, end.y()));
        QTest::keyClick(&e, Qt::Key_Delete);
    }) << QString();
    QTest::newRow("drag far below the press, then a key") << sentence << Steps([](QLineEdit &e) {
        press(e, QKeySequence::MoveToStartOfLine);
        const QPoint start(-20, e.height() / 2);
        mouse(e, QEvent::MouseButtonPress, start);
        mouse(e, QEvent::MouseMove, start + QPoint(0, 40));
        mouse(e, QEvent::MouseButtonRelease, start + QPoint(0, 40));
        type(e, "x");
    }) << QStringLiteral("x");
    QTest::newRow("Select All from the menu, then a key") << sentence << Steps([](QLineEdit &e) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, inside(e), e.mapToGlobal(inside(e)));
        QCoreApplication::sendEvent(&e, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        auto *all = menu->findChild<QAction *>(QStringLiteral("select-all"));
        QVERIFY(all && all->isEnabled());
        all->trigger();
        menu->close();
        type(e, "x");
    }) << QStringLiteral("x");
}

void TestWindowedLineEdit::actsAsAPlainLineEdit()
{
    QFETCH(QString, text);
    QFETCH(Steps, steps);
    QFETCH(QString, expected);
    WindowedLineEdit edit;
    edit.setWholeText(text);
    QVERIFY(edit.isWindowed());
    steps(edit);
    if (!expected.isNull()) {
        QCOMPARE(edit.wholeText().size(), expected.size());
        QCOMPARE(edit.wholeText(), expected);
        return;
    }
    QLineEdit plain;
    plain.setMaxLength(std::numeric_limits<int>::max());
    plain.setText(text);
    steps(plain);
    const Seen shown = seen(plain);
    const Seen actual = seen(edit);
    QVERIFY2(actual == shown, qPrintable(describe(actual) + " instead of " + describe(shown)));
}

void TestWindowedLineEdit::randomSessionsMatchAPlainLineEdit_data()
{
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<quint32>("seed");
    for (const char *alphabet : {"ASCII", "CJK", "emoji", "combining marks", "right to left"}) {
        for (const quint32 seed : {1u, 2u, 3u, 4u})
            QTest::addRow("%s, seed %u", alphabet, seed) << QString::fromLatin1(alphabet) << seed;
    }
}

// Random sessions of typing, input methods, selections with the keyboard, focus changes, the
// clipboard and undo through the project, done to a windowed field with short stretches and to
// a plain line edit: after every step both show the same text, cursor and selection.
void TestWindowedLineEdit::randomSessionsMatchAPlainLineEdit()
{
    QFETCH(QString, alphabet);
    QFETCH(quint32, seed);
    constexpr qsizetype stretch = 64;
    const QStringList units = pieces(alphabet);
    QRandomGenerator random(seed);
    const auto someText = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += units.at(random.bounded(units.size()));
        return text;
    };

    QWidget window;
    auto *plain = new QLineEdit(&window);
    plain->setMaxLength(std::numeric_limits<int>::max());
    auto *edit = new WindowedLineEdit(2 * stretch, stretch, &window);
    plain->resize(400, 30);
    edit->resize(400, 30);
    // Undo belongs to the project: the keys pass on to it from either field.
    graph::leaveUndoToProject(&window);
    const QList<QLineEdit *> both {plain, edit};
    const QString start = someText(int(random.bounded(100, 400)));
    plain->setText(start);
    edit->setWholeText(start);

    // The project's history: each pause records the text, as the program does after typing.
    QString current = start;
    QStringList undo;
    QStringList redo;
    const auto capture = [&] {
        if (plain->text() != current) {
            undo.append(std::exchange(current, plain->text()));
            redo.clear();
        }
    };
    QStringList log;
    // Whether each field's menu offered the entry asked for.
    QStringList menuStates;
    for (int step = 0; step < 400; ++step) {
        const int count = int(random.bounded(1, 40));
        QString name;
        Steps act;
        // A line edit goes by the x of a press alone. A press near the place of a double click
        // soon after it is a triple click; each double click has a row of its own, far from
        // the others and from every single press, so that no press is taken for a third one,
        // whatever place each field shows at that x.
        const int clickRow = plain->height() / 2;
        const int doubleRow = -1000 - 4 * QGuiApplication::styleHints()->startDragDistance() * step;
        // A place in what the windowed field shows, and one anywhere in the text, each where a
        // press can put the cursor (not inside a cluster); -1 when none was found.
        const auto place = [&](qsizetype from, qsizetype length, bool shownByBoth) {
            for (int tries = 0; tries < 20; ++tries) {
                const qsizetype at = from + random.bounded(int(length) + 1);
                if (pointAt(*plain, at, 0) && (!shownByBoth || pointAt(*edit, at, 0)))
                    return at;
            }
            return qsizetype(-1);
        };
        const qsizetype here = place(stretchStart(*edit), edit->text().size(), true);
        // Where both directions mix, the end of a stretch need not lie at its edge on screen, and
        // a drag past the edge need not reach past the stretch: drags stay within it there.
        const bool mixed = alphabet == QLatin1String("right to left");
        const qsizetype there = mixed ? place(stretchStart(*edit), edit->text().size(), true)
                                      : place(0, plain->text().size(), false);
        switch (here < 0 || there < 0 ? 13 : random.bounded(24)) {
        case 0: {
            const QString text = someText(int(random.bounded(1, 4)));
            name = "type " + text;
            act = [text](QLineEdit &e) { type(e, text); };
            break;
        }
        case 1: {
            const QString text = someText(int(random.bounded(1, 3)));
            // An input method replaces characters that are there, before the cursor.
            const bool replace
                = random.bounded(3) == 0 && !plain->hasSelectedText() && plain->cursorPosition() > 1;
            name = "input method " + text + (replace ? " over the one before" : "");
            act = [text, replace](QLineEdit &e) { commit(e, text, replace ? -1 : 0, replace ? 1 : 0); };
            break;
        }
        case 2:
            name = "select all";
            act = [](QLineEdit &e) { press(e, QKeySequence::SelectAll); };
            break;
        case 3:
        case 4: {
            static const QKeySequence::StandardKey keys[]
                = {QKeySequence::SelectNextChar, QKeySequence::SelectPreviousChar,
                   QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar};
            const auto key = keys[random.bounded(4)];
            name = QStringLiteral("%1 times key %2").arg(count * 3).arg(int(key));
            act = [key, count](QLineEdit &e) {
                for (int i = 0; i < count * 3; ++i)
                    press(e, key);
            };
            break;
        }
        case 5: {
            static const QKeySequence::StandardKey keys[]
                = {QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
                   QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord};
            const auto key = keys[random.bounded(4)];
            name = QStringLiteral("%1 times key %2").arg(count / 4 + 1).arg(int(key));
            act = [key, count](QLineEdit &e) {
                for (int i = 0; i < count / 4 + 1; ++i)
                    press(e, key);
            };
            break;
        }
        case 6: {
            static const QKeySequence::StandardKey keys[]
                = {QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine,
                   QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine};
            const auto key = keys[random.bounded(4)];
            name = QStringLiteral("key %1").arg(int(key));
            act = [key](QLineEdit &e) { press(e, key); };
            break;
        }
        case 7: {
            static const QKeySequence::StandardKey keys[]
                = {QKeySequence::Delete, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord};
            const auto key = keys[random.bounded(3)];
            const int times = int(random.bounded(1, 4));
            name = QStringLiteral("%1 times key %2").arg(times).arg(int(key));
            act = [key, times](QLineEdit &e) {
                for (int i = 0; i < times; ++i)
                    press(e, key);
            };
            break;
        }
        case 8: {
            const int times = int(random.bounded(1, 4));
            name = QStringLiteral("%1 times Backspace").arg(times);
            act = [times](QLineEdit &e) {
                for (int i = 0; i < times; ++i)
                    QTest::keyClick(&e, Qt::Key_Backspace);
            };
            break;
        }
        case 9: {
            static const Qt::FocusReason reasons[]
                = {Qt::MouseFocusReason, Qt::TabFocusReason,   Qt::ActiveWindowFocusReason,
                   Qt::PopupFocusReason, Qt::OtherFocusReason, Qt::BacktabFocusReason};
            const Qt::FocusReason out = reasons[random.bounded(6)];
            const Qt::FocusReason in = out == Qt::PopupFocusReason || out == Qt::ActiveWindowFocusReason
                ? out
                : reasons[random.bounded(6)];
            name = QStringLiteral("focus out (%1) and in (%2)").arg(int(out)).arg(int(in));
            act = [out, in](QLineEdit &e) { focusAway(e, out, in); };
            break;
        }
        case 10:
        case 11: {
            static const QKeySequence::StandardKey keys[] = {QKeySequence::Copy, QKeySequence::Cut};
            const auto key = keys[random.bounded(2)];
            name = QStringLiteral("key %1").arg(int(key));
            act = [key](QLineEdit &e) {
                QGuiApplication::clipboard()->clear();
                press(e, key);
            };
            break;
        }
        case 12: {
            const QString clip = someText(random.bounded(4) == 0 ? 150 : int(random.bounded(1, 5)));
            name = "paste " + clip;
            act = [clip](QLineEdit &e) {
                QGuiApplication::clipboard()->setText(clip);
                press(e, QKeySequence::Paste);
            };
            break;
        }
        case 13:
            name = "pause";
            break;
        case 14:
        case 15: {
            // Ctrl+Z or Ctrl+Shift+Z in the field, which the project's Undo or Redo answers.
            const bool back = random.bounded(2) == 0;
            name = back ? "undo" : "redo";
            capture();
            QStringList &from = back ? undo : redo;
            if (!from.isEmpty()) {
                (back ? redo : undo).append(current);
                current = from.takeLast();
                act = [back, restored = current](QLineEdit &e) {
                    press(e, back ? QKeySequence::Undo : QKeySequence::Redo);
                    if (auto *windowed = qobject_cast<WindowedLineEdit *>(&e))
                        windowed->setWholeText(restored);
                    else
                        e.setText(restored);
                };
            }
            break;
        }
        case 16:
        case 17: {
            const bool shift = random.bounded(2) == 0;
            name = QStringLiteral("%1click at %2").arg(shift ? "shift " : "").arg(here);
            act = [here, shift, clickRow](QLineEdit &e) {
                if (const auto at = pointAt(e, here, clickRow))
                    click(e, *at, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier);
            };
            break;
        }
        case 18:
        case 19: {
            const bool triple = random.bounded(3) == 0;
            name = QStringLiteral("%1 click at %2").arg(triple ? "triple" : "double").arg(here);
            act = [here, triple, doubleRow](QLineEdit &e) {
                if (const auto at = pointAt(e, here, doubleRow))
                    triple ? tripleClick(e, *at) : doubleClick(e, *at);
            };
            break;
        }
        case 20: {
            // Moves as a hand makes them: while the place is past the stretch, past its end.
            name = QStringLiteral("drag from %1 to %2").arg(here).arg(there);
            act = [here, there, clickRow](QLineEdit &e) {
                const auto from = pointAt(e, here, clickRow);
                if (!from)
                    return;
                mouse(e, QEvent::MouseButtonPress, *from);
                QPoint at = *from;
                for (int move = 0; move < 40; ++move) {
                    const qsizetype shownFrom = stretchStart(e);
                    if (there >= shownFrom && there <= shownFrom + e.text().size()) {
                        if (const auto to = pointAt(e, there, clickRow))
                            at = *to;
                        mouse(e, QEvent::MouseMove, at);
                        break;
                    }
                    // Past the side of the stretch toward the place: its start lies left or
                    // right, as the text reads.
                    const auto first = pointAt(e, shownFrom, clickRow);
                    const auto last = pointAt(e, shownFrom + e.text().size(), clickRow);
                    if (!first || !last)
                        break;
                    const bool startsLeft = first->x() < last->x();
                    const bool before = there < shownFrom;
                    const int x
                        = before ? first->x() + (startsLeft ? -30 : 30) : last->x() + (startsLeft ? 30 : -30);
                    at = QPoint(x, clickRow);
                    mouse(e, QEvent::MouseMove, at);
                }
                mouse(e, QEvent::MouseButtonRelease, at);
            };
            break;
        }
        case 21: {
            const int dy = random.bounded(2) ? 30 : -30;
            name = QStringLiteral("drag from %1 by %2 rows").arg(here).arg(dy);
            act = [here, dy, clickRow](QLineEdit &e) {
                if (const auto from = pointAt(e, here, clickRow)) {
                    mouse(e, QEvent::MouseButtonPress, *from);
                    mouse(e, QEvent::MouseMove, *from + QPoint(0, dy));
                    mouse(e, QEvent::MouseButtonRelease, *from + QPoint(0, dy));
                }
            };
            break;
        }
        case 22: {
            static const char *const entries[]
                = {"select-all", "edit-copy", "edit-cut", "edit-paste", "edit-delete"};
            const QString entry = QString::fromLatin1(entries[random.bounded(5)]);
            if (entry == QLatin1String("edit-paste"))
                QGuiApplication::clipboard()->setText(someText(int(random.bounded(1, 5))));
            name = QStringLiteral("menu %1 at %2").arg(entry).arg(here);
            act = [entry, &menuStates](QLineEdit &e) {
                const QPoint at(10, e.height() / 2);
                QContextMenuEvent event(QContextMenuEvent::Mouse, at, e.mapToGlobal(at));
                QCoreApplication::sendEvent(&e, &event);
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                auto *action = menu ? menu->findChild<QAction *>(entry) : nullptr;
                menuStates << QString::number(action && action->isEnabled());
                if (action && action->isEnabled())
                    action->trigger();
                if (menu)
                    menu->close();
            };
            break;
        }
        case 23: {
            const QString clip = someText(int(random.bounded(1, 4)));
            name = QStringLiteral("middle click at %1 with %2").arg(here).arg(clip);
            act = [here, clip, clickRow](QLineEdit &e) {
                QGuiApplication::clipboard()->setText(clip, QClipboard::Selection);
                if (const auto at = pointAt(e, here, clickRow))
                    click(e, *at, Qt::MiddleButton);
            };
            break;
        }
        }
        log.append(name);
        if (log.size() > 12)
            log.removeFirst();
        QString clipboard[2];
        for (int i = 0; i < 2; ++i) {
            if (act)
                act(*both[i]);
            clipboard[i] = QGuiApplication::clipboard()->text();
        }
        if (name == "pause")
            capture();
        const Seen expected = seen(*plain);
        const Seen actual = seen(*edit);
        QVERIFY2(actual == expected,
                 qPrintable(QStringLiteral("step %1: %2 instead of %3 after %4")
                                .arg(step)
                                .arg(describe(actual), describe(expected), log.join(QStringLiteral(" | ")))));
        QVERIFY2(clipboard[0] == clipboard[1], qPrintable(QStringLiteral("step %1: clipboard").arg(step)));
        QVERIFY2(menuStates.size() != 2 || menuStates.first() == menuStates.last(),
                 qPrintable(QStringLiteral("step %1: the menu offered otherwise after %2")
                                .arg(step)
                                .arg(log.join(QStringLiteral(" | ")))));
        menuStates.clear();
        // The line edit proper holds no more than about a stretch.
        QVERIFY(!edit->isWindowed() || edit->text().size() <= 2 * stretch + 32);
    }
}

void TestWindowedLineEdit::doubleClicksSelectThePlainLineEditsWord_data()
{
    QTest::addColumn<QString>("text");
    QString hex;
    for (int i = 0; i < 3000; ++i)
        hex += QLatin1Char("0123456789abcdef"[(i * 7) % 16]);
    const QString words = QStringLiteral("the quick, brown fox - jumps. ");
    QTest::newRow("hex digits among words") << words + hex + QLatin1Char(' ') + words;
    QTest::newRow("between separators")
        << QStringLiteral("(") + hex + QStringLiteral(")=[") + hex + QStringLiteral("]");
    QTest::newRow("after and before other letters")
        << QStringLiteral("éé") + hex + QStringLiteral("ßß日本") + hex;
    QTest::newRow("digits and underscores") << words + QString(1500, QLatin1Char('_'))
            + QString(1500, QLatin1Char('7')) + QStringLiteral("  ") + words;
    QTest::newRow("blanks around") << QStringLiteral("   ") + hex + QStringLiteral("      ") + hex
            + QStringLiteral("   ");
    QString cjk;
    for (int i = 0; i < 1500; ++i)
        cjk += QChar(0x4e00 + (i * 13) % 500);
    QTest::newRow("a long word of other letters") << words + cjk + QLatin1Char(' ') + words;
    QTest::newRow("a long word with marks") << words + QStringLiteral("e\u0301").repeated(800) + words;
}

// A double click anywhere selects the word a plain line edit selects, however long it is and
// wherever the stretch ends.
void TestWindowedLineEdit::doubleClicksSelectThePlainLineEditsWord()
{
    QFETCH(QString, text);
    QWidget window;
    auto *plain = new QLineEdit(&window);
    plain->setMaxLength(std::numeric_limits<int>::max());
    auto *edit = new WindowedLineEdit(128, 64, &window);
    plain->resize(400, 30);
    edit->resize(400, 30);
    plain->setText(text);
    edit->setWholeText(text);
    QVERIFY(edit->isWindowed());
    press(*edit, QKeySequence::MoveToStartOfLine);
    int row = 0;
    int clicked = 0;
    for (qsizetype target = 0; target <= text.size(); target += text.size() / 40) {
        while (edit->wholeCursorPosition() < target)
            press(*edit, QKeySequence::MoveToNextChar);
        const qsizetype at = edit->wholeCursorPosition();
        // A row of its own for each double click, so that no press is taken for a third.
        row -= 100;
        const auto windowedPoint = pointAt(*edit, at, row);
        const auto plainPoint = pointAt(*plain, at, row);
        if (!windowedPoint || !plainPoint)
            continue;
        ++clicked;
        doubleClick(*plain, *plainPoint);
        doubleClick(*edit, *windowedPoint);
        const Seen expected = seen(*plain);
        const Seen actual = seen(*edit);
        QVERIFY2(
            actual == expected,
            qPrintable(
                QStringLiteral("at %1: %2 instead of %3").arg(at).arg(describe(actual), describe(expected))));
        press(*edit, QKeySequence::MoveToNextChar);
    }
    QVERIFY(clicked > 20);
}

TEMBRIX_TEST(TestWindowedLineEdit)
#include "tst_windowedlineedit.moc"
