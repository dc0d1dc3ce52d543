// The windowed field on a real X server, which has what the offscreen platform lacks: the
// selection clipboard that a selection fills and the middle button pastes.
#include "LineEditSupport.h"
#include "elements/model/WindowedLineEdit.h"
#include "support/TestRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

// Compares mouse selection and middle-button pasting in a windowed field with a plain QLineEdit
// given the same text. The random test applies each step to both fields in turn through one shared
// selection clipboard, then compares the fields and what each left in that clipboard. The second
// test pastes a long text into a windowed field alone and records the longest text its line edit
// reports.
class TestWindowedLineEditOnScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so none runs without a selection
        // clipboard.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(QGuiApplication::clipboard()->supportsSelection());
    }

    // Selections made with the mouse fill the selection clipboard, and the middle button pastes
    // it at the place clicked, in a windowed field with short stretches as in a plain line edit.
    void middleButtonActsAsInAPlainLineEdit_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 6; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }
    void middleButtonActsAsInAPlainLineEdit()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        QLineEdit plain;
        plain.setMaxLength(std::numeric_limits<int>::max());
        WindowedLineEdit edit(128, 64);
        plain.resize(400, 30);
        edit.resize(400, 30);
        const QString start = numbered(random.bounded(150, 400)).replace(QLatin1Char('q'), QLatin1Char(' '));
        plain.setText(start);
        edit.setWholeText(start);
        QClipboard *clipboard = QGuiApplication::clipboard();
        const int row = plain.height() / 2;
        for (int step = 0; step < 60; ++step) {
            const qsizetype from = stretchStart(edit);
            // The place acted on lies in the stretch the windowed field holds now, end included:
            // with 128 characters from 64, it runs from 64 to 192. A drag's target may be anywhere
            // in the whole text.
            const qsizetype here = from + random.bounded(int(edit.text().size()) + 1);
            const qsizetype there = random.bounded(int(plain.text().size()) + 1);
            const int action = random.bounded(4);
            QString name;
            QString selected[2];
            for (QLineEdit *e : {static_cast<QLineEdit *>(&plain), static_cast<QLineEdit *>(&edit)}) {
                const auto at = pointAt(*e, here, row);
                if (!at)
                    continue;
                if (action == 0) {
                    name = QStringLiteral("triple click at %1").arg(here);
                    // The height differs at each step, -1000 at step 0 and -1040 at step 1, so
                    // presses of two steps are not close enough to count as one multiple click.
                    tripleClick(*e, QPoint(at->x(), -1000 - 40 * step));
                } else if (action == 1) {
                    // A drag from here toward there, past the ends of the stretch as needed.
                    name = QStringLiteral("drag from %1 to %2").arg(here).arg(there);
                    mouse(*e, QEvent::MouseButtonPress, *at);
                    QPoint to = *at;
                    // The stretch can shift while the pointer is past an edge, so its start is
                    // looked up again before each move. Once it covers the target, the pointer
                    // goes there and the loop ends; otherwise the drag stops after 40 moves.
                    for (int move = 0; move < 40; ++move) {
                        const qsizetype shown = stretchStart(*e);
                        if (there >= shown && there <= shown + e->text().size()) {
                            to = pointAt(*e, there, row).value_or(to);
                            mouse(*e, QEvent::MouseMove, to);
                            break;
                        }
                        to = QPoint(there < shown ? -30 : 100000, row);
                        mouse(*e, QEvent::MouseMove, to);
                    }
                    mouse(*e, QEvent::MouseButtonRelease, to);
                } else {
                    name = QStringLiteral("middle click at %1").arg(here);
                    // Set again for each field, so that both paste the same text whatever the
                    // first one did to the clipboard.
                    clipboard->setText(QStringLiteral("<%1>").arg(step), QClipboard::Selection);
                    click(*e, *at, Qt::MiddleButton);
                }
                // Read before the next field acts, since both share the clipboard; index 0 is the
                // plain field, 1 the windowed one.
                selected[e == &edit] = clipboard->text(QClipboard::Selection);
            }
            const Seen expected = seen(plain);
            const Seen actual = seen(edit);
            QVERIFY2(actual == expected,
                     qPrintable(QStringLiteral("step %1, %2: %3 instead of %4")
                                    .arg(step)
                                    .arg(name, describe(actual), describe(expected))));
            QVERIFY2(selected[0] == selected[1],
                     qPrintable(QStringLiteral("step %1, %2: selection clipboard").arg(step).arg(name)));
        }
    }

    // A long text pasted with the middle button never passes through the line edit whole.
    void aLongMiddleButtonPasteNeverPassesWhole()
    {
        WindowedLineEdit edit;
        edit.resize(400, 30);
        edit.setWholeText(QStringLiteral("[]"));
        const QString clip = numbered(50000);
        QGuiApplication::clipboard()->setText(clip, QClipboard::Selection);
        qsizetype longest = 0;
        // Connected after the text is set, so that only changes from the paste are measured.
        connect(&edit, &QLineEdit::textChanged, &edit,
                [&longest](const QString &text) { longest = std::max(longest, text.size()); });
        const auto between = pointAt(edit, 1, edit.height() / 2);
        QVERIFY(between);
        click(edit, *between, Qt::MiddleButton);
        QCOMPARE(edit.wholeText(), "[" + clip + "]");
        QVERIFY(edit.isWindowed());
        QVERIFY2(longest <= 2 * WindowedLineEdit::stretchLength, qPrintable(QString::number(longest)));
    }
};

TEMBRIX_TEST(TestWindowedLineEditOnScreen)
#include "tst_windowedlineeditonscreen.moc"
