// Spin boxes offer only what their algorithm accepts, following the other options, and a saved
// value outside those bounds is kept and reported instead of being changed silently.
#include "HashMacKdfSupport.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/ChoiceSpinBox.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QTest>

using namespace hmk;

namespace {

// Finds a spin box by the text of its form label, since an element can have several. labelForField
// returns null for a box that is not a field of this form, and the cast passes that on, so such
// boxes are skipped. Returns null when no label matches.
ChoiceSpinBox *spinBox(CryptoModel &model, const QString &label)
{
    QFormLayout *layout = model.form();
    for (auto *box : model.detailsWidget()->findChildren<ChoiceSpinBox *>()) {
        const auto *name = qobject_cast<QLabel *>(layout->labelForField(box));
        if (name && name->text() == label)
            return box;
    }
    return nullptr;
}

// The values the arrows visit from the minimum up.
QList<int> offered(ChoiceSpinBox &box)
{
    // Walking through the values changes the box, which is left on the last value visited.
    box.setValue(box.minimum());
    QList<int> values {box.value()};
    // The limit of 100 values ends the loop even if a step fails to move the box; such a list
    // would then differ from the expected one.
    while (box.value() < box.maximum() && values.size() < 100) {
        box.stepBy(1);
        values << box.value();
    }
    return values;
}

} // namespace

// Tests the bounds in three situations: as first offered, after the user changes the option they
// depend on, and for saved values that do not fit.
class TestOptionBounds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void offeredValues_data();
    void offeredValues();
    void boundsFollowTheChoice();
    void savedValuesOutsideTheBounds_data();
    void savedValuesOutsideTheBounds();

private:
    graph::ModelRegistry registry;
};

void TestOptionBounds::initTestCase()
{
    // Must come before registration, because the algorithms that OpenSSL can offer depend on the
    // loaded providers.
    loadProviders();
    registerCryptoNodes(registry);
}

void TestOptionBounds::offeredValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QList<int>>("values"); // the arrows' values, or minimum and maximum of a range
    // True when only the two ends are compared, as with OCB, which offers 4 to 16; false when the
    // arrows must visit exactly the listed values.
    QTest::addColumn<bool>("range");
    using L = QList<int>;
    // NIST SP 800-38D §5.2.1.2; RFC 3610 §2; RFC 5297 and RFC 8452: 16 only.
    QTest::newRow("GCM tags") << "AES Encrypt" << QByteArray(R"({"cipher": "AES-128-GCM"})")
                              << "AEAD tag bytes" << L {4, 8, 12, 13, 14, 15, 16} << false;
    QTest::newRow("CCM tags") << "AES Encrypt" << QByteArray(R"({"cipher": "AES-128-CCM"})")
                              << "AEAD tag bytes" << L {4, 6, 8, 10, 12, 14, 16} << false;
    QTest::newRow("SIV tag") << "AES Encrypt" << QByteArray(R"({"cipher": "AES-128-SIV"})")
                             << "AEAD tag bytes" << L {16} << false;
    QTest::newRow("OCB tags") << "AES Encrypt" << QByteArray(R"({"cipher": "AES-128-OCB"})")
                              << "AEAD tag bytes" << L {4, 16} << true;
    // RFC 7693 §2.1; SipHash-2-4 and SipHash128.
    QTest::newRow("BLAKE2b size") << "BLAKE2BMAC" << QByteArray() << "Output bytes" << L {0, 64} << true;
    QTest::newRow("BLAKE2s size") << "BLAKE2SMAC" << QByteArray() << "Output bytes" << L {0, 32} << true;
    // The arrows must jump from 0, the default, to 8 and then 16, leaving out the sizes in
    // between.
    QTest::newRow("SipHash size") << "SIPHASH" << QByteArray() << "Output bytes" << L {0, 8, 16} << false;
    // RFC 5869 §2.3: 255 hash lengths.
    QTest::newRow("HKDF SHA2-224") << "HKDF" << QByteArray(R"({"digest": "SHA2-224"})") << "Output bytes"
                                   << L {1, 255 * 28} << true;
    // 255 times 64 is 16320 bytes; for SHA2-224 above the limit is 255 times 28, or 7140.
    QTest::newRow("HKDF SHA2-512") << "HKDF" << QByteArray(R"({"digest": "SHA2-512"})") << "Output bytes"
                                   << L {1, 255 * 64} << true;
    // RFC 9106 §3.1: 8 KiB per lane.
    QTest::newRow("Argon2 4 lanes") << "Argon2" << QByteArray(R"({"lanes": 4, "memory": 19456})")
                                    << "Memory KiB" << L {32, 4194304} << true;
}

void TestOptionBounds::offeredValues()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(QString, label);
    QFETCH(QList<int>, values);
    QFETCH(bool, range);
    if (!registry.contains(type))
        QSKIP("element not provided");
    const auto model = element(registry, type, options);
    ChoiceSpinBox *box = spinBox(*model, label);
    QVERIFY(box);
    // If an option of the row had not been applied, the bounds would be tested under a different
    // cipher or digest than intended.
    QVERIFY2(model->unappliedOptions().isEmpty(), qPrintable(model->unappliedOptions().join(',')));
    if (range) {
        QCOMPARE(box->minimum(), values.first());
        QCOMPARE(box->maximum(), values.last());
        return;
    }
    QCOMPARE(offered(*box), values);
    // A typed value outside the list is not taken.
    QString typed = QString::number(values.first() + 1);
    // validate() takes the text and the cursor position by reference, so both have to be
    // variables.
    int at = 0;
    // For CCM the first value is 4 and 5 is not offered, so typing 5 must not be accepted. The
    // condition leaves out lists whose second value directly follows the first.
    if (!values.contains(values.first() + 1))
        QVERIFY(box->validate(typed, at) != QValidator::Acceptable);
}

// Changes the controlling option through its combo box, as a user would, and expects the dependent
// value to be adjusted. Values read from a file are treated differently: they are kept and
// reported.
void TestOptionBounds::boundsFollowTheChoice()
{
    const auto model
        = element(registry, QStringLiteral("AES Encrypt"), R"({"cipher": "AES-128-GCM", "taglen": 13})");
    ChoiceSpinBox *tag = spinBox(*model, QStringLiteral("AEAD tag bytes"));
    QVERIFY(tag);
    QCOMPARE(tag->value(), 13);
    auto *cipher = model->detailsWidget()->findChild<QComboBox *>();
    // The user's change of cipher moves the tag to the nearest length the new mode takes.
    cipher->setCurrentText(QStringLiteral("AES-128-CCM"));
    // 13 lies midway between the CCM lengths 12 and 14, and the expected result is the higher one.
    QCOMPARE(tag->value(), 14);
    cipher->setCurrentText(QStringLiteral("AES-128-SIV"));
    QCOMPARE(tag->value(), 16);
    cipher->setCurrentText(QStringLiteral("AES-128-CBC"));
    // CBC has no tag, and the box is expected to return to the general range of 4 to 16.
    QCOMPARE(tag->minimum(), 4);
    QCOMPARE(tag->maximum(), 16);

    // 10000 is within the 16320 bytes SHA2-512 allows, but above the 255 times 32, or 8160, of
    // SHA2-256, so the change of digest below must lower it.
    const auto hkdf = element(registry, QStringLiteral("HKDF"), R"({"digest": "SHA2-512", "length": 10000})");
    ChoiceSpinBox *length = spinBox(*hkdf, QStringLiteral("Output bytes"));
    QCOMPARE(length->value(), 10000);
    hkdf->detailsWidget()->findChild<QComboBox *>()->setCurrentText(QStringLiteral("SHA2-256"));
    QCOMPARE(length->maximum(), 8160);
    QCOMPARE(length->value(), 8160);
    // The stored option has to follow the box; otherwise the element would go on working with
    // 10000.
    QCOMPARE(hkdf->optionInt(QStringLiteral("length")), 8160);
}

// Each row has one value its algorithm does not take, and the key column names that option. The
// other options in the same JSON are valid and must be applied.
void TestOptionBounds::savedValuesOutsideTheBounds_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("key");
    QTest::newRow("CCM tag 5") << "AES Encrypt" << QByteArray(R"({"cipher": "AES-128-CCM", "taglen": 5})")
                               << "taglen";
    // GCM-SIV has a fixed tag of 16 bytes, so even 12, which plain GCM accepts, is out of bounds.
    QTest::newRow("GCM-SIV tag 12") << "AES Encrypt"
                                    << QByteArray(R"({"cipher": "AES-128-GCM-SIV", "taglen": 12})")
                                    << "taglen";
    QTest::newRow("SipHash size 12") << "SIPHASH" << QByteArray(R"({"size": 12})") << "size";
    QTest::newRow("BLAKE2s size 33") << "BLAKE2SMAC" << QByteArray(R"({"size": 33})") << "size";
    // One byte above the 7140 that SHA2-224 allows.
    QTest::newRow("HKDF-SHA2-224 7141 bytes")
        << "HKDF" << QByteArray(R"({"digest": "SHA2-224", "length": 7141})") << "length";
    // The lanes come after the memory in the file; the bound follows them anyway.
    QTest::newRow("Argon2 16 KiB for 4 lanes")
        << "Argon2" << QByteArray(R"({"memory": 16, "lanes": 4})") << "memory";
}

void TestOptionBounds::savedValuesOutsideTheBounds()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, options);
    QFETCH(QString, key);
    if (!registry.contains(type))
        QSKIP("element not provided");
    const auto model = element(registry, type, options);
    QVERIFY(model);
    // The list must hold this key and no other, so a valid cipher, digest or lane count beside it
    // is not reported.
    QCOMPARE(model->unappliedOptions(), QStringList {key});
    QCOMPARE(model->status(), int(graph::NodeModel::Error));
    // The bad value must also be visible to the user: the message has to name the option
    // concerned.
    QVERIFY2(
        model->statusMessage().contains(QStringLiteral("of option \u201c%1\u201d is not available").arg(key)),
        qPrintable(model->statusMessage()));
    // Saving writes the value back as it was read.
    QCOMPARE(model->save().value(QStringLiteral("options")).toObject().value(key), json(options).value(key));
}

TEMBRIX_TEST(TestOptionBounds)

#include "tst_optionbounds.moc"
