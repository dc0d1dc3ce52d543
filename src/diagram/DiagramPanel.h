#pragma once

#include "Diagram.h"
#include "graph/SaveLocation.h"

#include <QWidget>

#include <functional>
#include <optional>

class DiagramCanvas;
struct DiagramEdit;
class QLabel;
class QPushButton;
class QScrollArea;
class SceneWatcher;
namespace graph {
class GraphScene;
}

// The Diagram tab: the model as a textbook figure, rebuilt on every change, with manual
// moves kept in the project, Reset layout, Copy, and export as PNG or SVG.
class DiagramPanel : public QWidget
{
    Q_OBJECT
public:
    DiagramPanel(graph::GraphScene *scene, QWidget *parent = nullptr);

    // Rebuilds the diagram from the scene; while the panel is hidden (another tab is shown)
    // the rebuild waits until it is shown again, and then happens once.
    void refresh();
    void fitCanvas();
    void storeLayout(const std::optional<DiagramEdit> &edit);
    void resetLayout();
    void exportDiagram(bool svg, Diagram::TextDrawing text = Diagram::TextDrawing::Glyphs);
    void copyImage();

    const Diagram &currentDiagram() const { return diagram; }
    DiagramCanvas *drawingCanvas() const { return canvas; }
    QPushButton *resetLayoutButton() const { return resetButton; }
    QLabel *hintLabel() const { return hint; }
    QScrollArea *drawingArea() const { return scrollArea; }
    // How often the diagram has been rebuilt from the scene.
    int rebuildCount() const { return rebuilds; }
    bool rebuildPending() const { return pending; }

    // Asks for the file to export to (caption, proposed path, filter); the standard save
    // dialog unless replaced.
    std::function<QString(QWidget *parent, const QString &caption, const QString &name,
                          const QString &filter)>
        askFileName;

    // Images are made at most this large (pixels, and pixels a side), scaled down when needed.
    double maxImagePixels = 40e6;
    int maxImageSide = 16384;
    // The image of the diagram at a scale, or at the largest scale below it that stays
    // within the limits; a null image when it cannot be made.
    QImage renderImage(double scale, double *usedScale) const;
    // The diagram as an SVG document; empty when it cannot be made.
    QByteArray svgText(Diagram::TextDrawing text = Diagram::TextDrawing::Glyphs) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    graph::GraphScene *scene;
    Diagram diagram;
    QScrollArea *scrollArea;
    DiagramCanvas *canvas;
    QPushButton *resetButton;
    QLabel *hint;
    SceneWatcher *watcher;
    graph::SaveLocation exportLocation {QStringLiteral("diagram")};
    int rebuilds = 0;
    bool pending = false;
};
