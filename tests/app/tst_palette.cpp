#include "FakeModel.h"
#include "app/NodePalette.h"
#include "elements/catalogue/CryptoNodes.h"
#include "elements/model/OpenSslHelpers.h"
#include "support/TestRegistry.h"
#include "theme/Constants.h"
#include "theme/PanelTheme.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

std::shared_ptr<graph::ModelRegistry> sampleRegistry()
{
    auto registry = std::make_shared<graph::ModelRegistry>();
    FakeModel::add(*registry, QStringLiteral("Zeta"), QStringLiteral("Zeta Thing"));
    FakeModel::add(*registry, QStringLiteral("Key Tools"), QStringLiteral("Public Key"));
    FakeModel::add(*registry, QStringLiteral("Hash/SHA-2"), QStringLiteral("SHA2-256"));
    FakeModel::add(*registry, QStringLiteral("Hash/SHA-2"), QStringLiteral("SHA2-512"));
    FakeModel::add(*registry, QStringLiteral("Hash/SHA-3"), QStringLiteral("SHA3-256"));
    FakeModel::add(*registry, QStringLiteral("Hash"), QStringLiteral("MD5"));
    FakeModel::add(*registry, QStringLiteral("Alpha"), QStringLiteral("Alpha Thing"));
    FakeModel::add(*registry, QStringLiteral("Sources"), QStringLiteral("Text Source"));
    FakeModel::add(*registry, QStringLiteral("Sources"), QStringLiteral("HexSource"),
                   QStringLiteral("Hex Source"));
    FakeModel::add(*registry, QStringLiteral("RSA"), QStringLiteral("RSA Sign"));
    FakeModel::add(*registry, QStringLiteral("RSA"), QStringLiteral("RSA Key Pair"));
    FakeModel::add(*registry, QStringLiteral("RSA"), QStringLiteral("rsa decrypt"));
    FakeModel::add(*registry, QStringLiteral("RSA"), QStringLiteral("RSA Encrypt"));
    FakeModel::add(*registry, QStringLiteral("Display"), QStringLiteral("HEX Result"));
    return registry;
}

QStringList childTexts(const QTreeWidgetItem *row)
{
    QStringList result;
    for (int i = 0; i < row->childCount(); ++i)
        result << row->child(i)->text(0);
    return result;
}

QTreeWidgetItem *findRow(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void collectVisible(QTreeWidgetItem *row, QStringList &out)
{
    if (row->isHidden())
        return;
    out << row->text(0);
    for (int i = 0; i < row->childCount(); ++i)
        collectVisible(row->child(i), out);
}

QStringList visibleRows(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        collectVisible(tree->topLevelItem(i), out);
    return out;
}

QModelIndex indexOf(QAbstractItemModel *model, QTreeWidget *tree, QTreeWidgetItem *item)
{
    if (!item->parent())
        return model->index(tree->indexOfTopLevelItem(item), 0);
    return model->index(item->parent()->indexOfChild(item), 0, indexOf(model, tree, item->parent()));
}

} // namespace

class TestPalette : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { loadProviders(); }
    void categoriesInTableOrder();
    void elementOrderAndCounts();
    void rowData();
    void categoryIndexes_data();
    void categoryIndexes();
    void filter_data();
    void filter();
    void clicks();
    void dragPayload();
    void registryIsReleased();
    void rowPainting();
    void wholeCatalogue();
};

void TestPalette::categoriesInTableOrder()
{
    NodePalette palette(sampleRegistry());
    QTreeWidget *tree = palette.treeWidget();
    QStringList tops;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tops << tree->topLevelItem(i)->text(0);
    // Table order first, whatever the alphabet says; unknown ones after, case-sensitively.
    QCOMPARE(tops, (QStringList {"Sources", "Display", "Hash", "RSA", "Key Tools", "Alpha", "Zeta"}));
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        QVERIFY2(!tree->topLevelItem(i)->isExpanded(), "the tree starts collapsed");
}

void TestPalette::elementOrderAndCounts()
{
    NodePalette palette(sampleRegistry());
    QTreeWidget *tree = palette.treeWidget();

    QTreeWidgetItem *rsa = findRow(tree, "RSA");
    QCOMPARE(childTexts(rsa), (QStringList {"RSA Key Pair", "rsa decrypt", "RSA Encrypt", "RSA Sign"}));
    QCOMPARE(rsa->data(0, PaletteRole::Count).toString(), QString("4"));

    QTreeWidgetItem *hash = findRow(tree, "Hash");
    QCOMPARE(childTexts(hash), (QStringList {"MD5", "SHA-2", "SHA-3"}));
    QCOMPARE(hash->data(0, PaletteRole::Count).toString(), QString("4"));
    QTreeWidgetItem *sha2 = findRow(tree, "SHA-2");
    QCOMPARE(sha2->data(0, PaletteRole::Count).toString(), QString("2"));
    QCOMPARE(sha2->data(0, PaletteRole::Kind).toInt(), 1);
    QCOMPARE(findRow(tree, "SHA-3")->data(0, PaletteRole::Count).toString(), QString("1"));

    QCOMPARE(childTexts(findRow(tree, "Sources")), (QStringList {"Hex Source", "Text Source"}));
}

void TestPalette::rowData()
{
    NodePalette palette(sampleRegistry());
    QTreeWidget *tree = palette.treeWidget();

    QTreeWidgetItem *hash = findRow(tree, "Hash");
    QCOMPARE(hash->data(0, PaletteRole::Kind).toInt(), 0);
    QCOMPARE(hash->data(0, PaletteRole::Color).value<QColor>(), QColor("#ab47bc"));
    QCOMPARE(hash->data(0, PaletteRole::Badge).toString(), QString("#"));
    QCOMPARE(hash->flags(), Qt::ItemIsEnabled);
    QVERIFY(hash->toolTip(0).isEmpty());

    QTreeWidgetItem *hex = findRow(tree, "Hex Source");
    QCOMPARE(hex->data(0, PaletteRole::TypeName).toString(), QString("HexSource"));
    QCOMPARE(hex->data(0, PaletteRole::Kind).toInt(), 2);
    QCOMPARE(hex->data(0, PaletteRole::Color).value<QColor>(), QColor("#4caf50"));
    QCOMPARE(hex->flags(), Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    QCOMPARE(hex->toolTip(0), QString("Hex Source\nDrag onto the model or double click to add"));

    // Sub-category rows and their elements carry the top category's look.
    QCOMPARE(findRow(tree, "SHA3-256")->data(0, PaletteRole::Color).value<QColor>(), QColor("#ab47bc"));
    QCOMPARE(findRow(tree, "SHA-3")->data(0, PaletteRole::Badge).toString(), QString("#"));
    QCOMPARE(findRow(tree, "Zeta")->data(0, PaletteRole::Color).value<QColor>(), QColor(117, 117, 117));
}

void TestPalette::categoryIndexes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::newRow("first") << "Sources" << 0;
    QTest::newRow("ciphers") << "Symmetric Ciphers" << 5;
    QTest::newRow("last") << "Key Tools" << 12;
    QTest::newRow("case-sensitive") << "sources" << 13;
    QTest::newRow("a whole path") << "Hash/SHA-2" << 13;
    QTest::newRow("empty") << "" << 13;
}

void TestPalette::categoryIndexes()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(categoryIndex(name), index);
}

void TestPalette::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<bool>("expanded");

    const QStringList all {"Sources",     "Hex Source", "Text Source", "Display",      "HEX Result",
                           "Hash",        "MD5",        "SHA-2",       "SHA2-256",     "SHA2-512",
                           "SHA-3",       "SHA3-256",   "RSA",         "RSA Key Pair", "rsa decrypt",
                           "RSA Encrypt", "RSA Sign",   "Key Tools",   "Public Key",   "Alpha",
                           "Alpha Thing", "Zeta",       "Zeta Thing"};
    QTest::newRow("empty shows all, collapsed") << "" << all << false;
    QTest::newRow("a category in any case")
        << "hASh" << QStringList {"Hash", "MD5", "SHA-2", "SHA2-256", "SHA2-512", "SHA-3", "SHA3-256"}
        << true;
    QTest::newRow("one caption keeps its parents")
        << "sha3-2" << QStringList {"Hash", "SHA-3", "SHA3-256"} << true;
    QTest::newRow("a sub-category shows its elements")
        << "SHA-2" << QStringList {"Hash", "SHA-2", "SHA2-256", "SHA2-512"} << true;
    QTest::newRow("words across categories")
        << "key" << QStringList {"RSA", "RSA Key Pair", "Key Tools", "Public Key"} << true;
    QTest::newRow("nothing matches") << "no such element" << QStringList {} << true;
}

void TestPalette::filter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, visible);
    QFETCH(bool, expanded);

    NodePalette palette(sampleRegistry());
    auto *search = palette.findChild<QLineEdit *>("panelSearch");
    QVERIFY(search);
    // Filter something else first, so that clearing is tested as a change too.
    search->setText("zzz");
    search->setText(text);
    QCOMPARE(visibleRows(palette.treeWidget()), visible);
    QTreeWidgetItemIterator it(palette.treeWidget());
    for (; *it; ++it) {
        if (!(*it)->isHidden() && (*it)->childCount() > 0)
            QVERIFY2((*it)->isExpanded() == expanded, qPrintable((*it)->text(0)));
    }
    // Counts do not follow the filter.
    QCOMPARE(findRow(palette.treeWidget(), "Hash")->data(0, PaletteRole::Count).toString(), QString("4"));
}

void TestPalette::clicks()
{
    NodePalette palette(sampleRegistry());
    palette.resize(300, 700);
    palette.show();
    QVERIFY(QTest::qWaitForWindowExposed(&palette));
    QTreeWidget *tree = palette.treeWidget();
    QSignalSpy selected(&palette, &NodePalette::modelSelected);
    QSignalSpy activated(&palette, &NodePalette::modelActivated);

    // QTest stamps the clicks further apart than a double click, as a person makes them.
    // Without the expansion's animation, during which the tree takes no clicks, they can
    // follow one another at once.
    tree->setAnimated(false);
    QTreeWidgetItem *sources = findRow(tree, "Sources");
    const QPoint categoryPoint = tree->visualItemRect(sources).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, categoryPoint);
    QVERIFY(sources->isExpanded());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, categoryPoint);
    QTRY_VERIFY(!sources->isExpanded());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, categoryPoint);
    QCOMPARE(selected.count(), 0);
    QCOMPARE(activated.count(), 0);
    if (!sources->isExpanded())
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, categoryPoint);
    QTRY_VERIFY(sources->isExpanded());

    QTreeWidgetItem *hex = findRow(tree, "Hex Source");
    const QPoint elementPoint = tree->visualItemRect(hex).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, elementPoint);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().at(0).toString(), QString("HexSource"));
    QVERIFY(hex->isSelected());

    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, elementPoint);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.takeFirst().at(0).toString(), QString("HexSource"));
}

void TestPalette::dragPayload()
{
    auto registry = sampleRegistry();
    FakeModel::add(*registry, QStringLiteral("Sources"), QStringLiteral("Gr\u00fc\u00dfe \u2192 Bytes"));
    NodePalette palette(registry);
    QTreeWidget *tree = palette.treeWidget();
    QCOMPARE(tree->dragDropMode(), QAbstractItemView::DragOnly);
    QCOMPARE(tree->model()->mimeTypes(), QStringList {nodeMimeType});
    QCOMPARE(nodeMimeType, QString("application/x-tembrix-node"));

    // mimeData is protected in QTreeWidget; reach it through the model, as a view's drag does.
    QAbstractItemModel *model = tree->model();
    auto payload = [&](QTreeWidgetItem *item) {
        return std::unique_ptr<QMimeData>(model->mimeData({indexOf(model, tree, item)}));
    };

    QTreeWidgetItem *unicode = findRow(tree, QStringLiteral("Gr\u00fc\u00dfe \u2192 Bytes"));
    std::unique_ptr<QMimeData> data = payload(unicode);
    QVERIFY(data);
    QCOMPARE(data->formats(), QStringList {nodeMimeType});
    QCOMPARE(data->data(nodeMimeType), QStringLiteral("Gr\u00fc\u00dfe \u2192 Bytes").toUtf8());

    // A category row is not draggable and has no payload.
    QTreeWidgetItem *sources = findRow(tree, "Sources");
    QVERIFY(!(sources->flags() & Qt::ItemIsDragEnabled));
    QVERIFY(!payload(sources));
    QVERIFY(!model->mimeData({}));
}

void TestPalette::rowPainting()
{
    NodePalette palette(sampleRegistry());
    palette.resize(320, 900);
    palette.show();
    QVERIFY(QTest::qWaitForWindowExposed(&palette));
    QTreeWidget *tree = palette.treeWidget();
    tree->setAnimated(false);
    tree->expandAll();
    QAbstractItemDelegate *delegate = tree->itemDelegate();
    QStyleOptionViewItem option;

    // Row heights are fixed by kind, whatever the font.
    QCOMPARE(delegate->sizeHint(option, indexOf(tree->model(), tree, findRow(tree, "Hash"))), QSize(200, 32));
    QCOMPARE(delegate->sizeHint(option, indexOf(tree->model(), tree, findRow(tree, "SHA-2"))),
             QSize(200, 26));
    QCOMPARE(delegate->sizeHint(option, indexOf(tree->model(), tree, findRow(tree, "MD5"))), QSize(200, 25));

    const QImage image = tree->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    auto pixelAt
        = [&](const QPoint &p) { return QColor(image.pixel(qRound(p.x() * ratio), qRound(p.y() * ratio))); };
    auto close = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) < 10 && qAbs(a.green() - b.green()) < 10
            && qAbs(a.blue() - b.blue()) < 10;
    };
    const QColor purple("#ab47bc");

    // The badge of a category row, in its colour, on the dark bar.
    const QRect hash = tree->visualItemRect(findRow(tree, "Hash"));
    QVERIFY2(close(pixelAt(QPoint(hash.left() + 13, hash.center().y() - 7)), purple),
             qPrintable(pixelAt(QPoint(hash.left() + 13, hash.center().y() - 7)).name()));
    QVERIFY(close(pixelAt(QPoint(hash.left() + 4, hash.top() + 3)), QColor(42, 42, 42)));

    // Element dots: 24 pixels in under a category, 38 under a sub-category.
    const QRect md5 = tree->visualItemRect(findRow(tree, "MD5"));
    QVERIFY2(close(pixelAt(QPoint(md5.left() + 24, md5.center().y())), purple),
             qPrintable(pixelAt(QPoint(md5.left() + 24, md5.center().y())).name()));
    const QRect sha = tree->visualItemRect(findRow(tree, "SHA2-256"));
    QVERIFY(close(pixelAt(QPoint(sha.left() + 38, sha.center().y())), purple));
    QVERIFY(!close(pixelAt(QPoint(sha.left() + 24, sha.center().y())), purple));
}

void TestPalette::registryIsReleased()
{
    auto registry = sampleRegistry();
    {
        NodePalette palette(registry);
        QCOMPARE(registry.use_count(), 1);
    }
    QCOMPARE(registry.use_count(), 1);
}

void TestPalette::wholeCatalogue()
{
    auto registry = std::make_shared<graph::ModelRegistry>();
    registerCryptoNodes(*registry);
    const QStringList names = registry->names();
    QVERIFY(!names.isEmpty());
    NodePalette palette(registry);
    QTreeWidget *tree = palette.treeWidget();

    int total = 0;
    int previous = -1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        total += top->data(0, PaletteRole::Count).toString().toInt();
        const int index = categoryIndex(top->text(0));
        QVERIFY2(index > previous || index == int(categoryStyles().size()), qPrintable(top->text(0)));
        previous = index;
    }
    QCOMPARE(total, int(names.size()));

    QStringList listed;
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it) {
        if ((*it)->data(0, PaletteRole::Kind).toInt() == 2)
            listed << (*it)->data(0, PaletteRole::TypeName).toString();
    }
    listed.sort();
    QCOMPARE(listed, names);
}

TEMBRIX_TEST(TestPalette)
#include "tst_palette.moc"
