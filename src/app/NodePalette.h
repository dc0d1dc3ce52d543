#pragma once

#include <QTreeWidget>
#include <QWidget>

#include <memory>

class QLineEdit;

namespace graph {
class ModelRegistry;
}

// Row data of the palette tree, all in column 0.
namespace PaletteRole {
constexpr int TypeName = Qt::UserRole;
constexpr int Kind = Qt::UserRole + 1; // 0 category, 1 sub-category, 2 element
constexpr int Color = Qt::UserRole + 2;
constexpr int Badge = Qt::UserRole + 3;
constexpr int Count = Qt::UserRole + 4;
} // namespace PaletteRole

// Position of a top category in the theme's table; the table's size when unknown.
int categoryIndex(const QString &topCategory);
QFont paletteFont(int pixelSize, int weight);

class PaletteTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
};

// The Elements dock's content: every registered element type under its category.
class NodePalette : public QWidget
{
    Q_OBJECT
public:
    explicit NodePalette(std::shared_ptr<graph::ModelRegistry> registry, QWidget *parent = nullptr);

    void applyFilter(const QString &text);
    QTreeWidget *treeWidget() const { return tree; }

Q_SIGNALS:
    void modelActivated(const QString &modelName);
    void modelSelected(const QString &modelName);

private:
    void fill(const graph::ModelRegistry &registry);

    QLineEdit *search;
    PaletteTree *tree;
};
