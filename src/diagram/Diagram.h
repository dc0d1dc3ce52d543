#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

class QPainter;
struct RoutePlan;

namespace graph {
class GraphScene;
}

// The side of a box at which the wire into an input arrives.
enum class PortSide : int { Left = 0, Top = 1, Bottom = 2 };

// Where the ordering of the columns starts: from every start, keeping the one its own count
// of crossings prefers, or from one of them alone.
enum class OrderingStart : int { Best, Given, FromLastColumn, DepthFirst };

// One shown element of the diagram.
struct DiagramNode
{
    enum Kind : int { Box = 0, Operator = 1, Source = 2, Display = 3 };

    QUuid uuid;
    int kind = Box;
    QString symbol;
    QString detail;
    QString valueLabel;
    QString note;
    bool dashed = false;
    bool rounded = false;
    QList<int> inputSides;
    QList<int> inputSlots;
    QStringList inputNames;
    QStringList outputNames;
    int layer = 0;
    double order = 0;
    QRectF rect;
    // Widths of the output names as drawn beside the ports, measured with the node's size;
    // empty for nodes whose size was given rather than measured.
    QList<double> labelWidths;

    // The side of an input; Left for a port without an entry.
    PortSide sideOf(int port) const;
    int inputCount(PortSide side) const;
    // Position of an input among the inputs on its side: its slot after the layout, else
    // its place in port order.
    int slotOf(int port) const;
    bool hasInputOn(PortSide side) const { return inputCount(side) > 0; }
    double labelWidth(int port) const
    {
        return port >= 0 && port < labelWidths.size() ? labelWidths.at(port) : 0;
    }
};

// One drawn wire: from an output port of one node to an input port of another.
struct DiagramEdge
{
    int fromNode = 0;
    int fromPort = 0;
    int toNode = 0;
    int toPort = 0;
};

// All wires that leave one output port. They are drawn as one tree: one vertical track in
// every gap between columns they cross, and one reserved height in every column they pass.
struct WireNet
{
    int node = -1;
    int port = 0;
    QList<int> edges;
    int firstLayer = 0;
    int lastLayer = 0;
    // The height at which the net passes each column strictly between its first and last layer.
    QList<double> waypoints;

    double waypoint(int layer) const { return waypoints.at(layer - firstLayer - 1); }
};

// What a click on a wire found.
struct WireHit
{
    int edge = -1;
    int segment = -1;
    bool vertical = false;
};

// The whole drawing: a self-contained value built from the scene, laid out, routed, edited
// by the panel and painted with any painter. Coordinates are diagram units, y downwards.
class Diagram
{
public:
    QList<DiagramNode> nodes;
    QList<DiagramEdge> edges;
    QList<double> layerX;
    QJsonObject offsets;
    QJsonObject wires;
    QList<QList<QPointF>> wirePoints;
    QSizeF size {-1, -1};
    int dragEdge = -1;
    int dragSegment = -1;
    bool dragVertical = false;
    QList<QPointF> dragPoints;

    // Kept from the layout so that wires can be routed again after every edit.
    QList<double> layerWidth;
    QList<WireNet> nets;
    // The drawn polyline of every edge, computed by routeWires and kept until the next edit.
    QList<QList<QPointF>> routes;
    // Stored layout values that were ignored, one sentence each.
    QStringList problems;

    // Construction from the model (the only producer of a filled diagram).
    static Diagram fromScene(const graph::GraphScene &scene);

    // Layering, sizes, ordering and coordinates.
    void assignLayers();
    void layout();
    // The two halves of layout: sizes from the notation, then placement of nodes of any size.
    // Placement tries the layers as assigned and the layers with every node without inputs
    // moved to the column just before its first consumer (a drawing of modest size also
    // with every node so moved), and keeps the drawing with fewer crossings (then shorter
    // wires); each node's layer is then the column it is drawn in.
    void measureNodes();
    enum class PortOrder { BySource, AsDeclared };
    void arrange(PortOrder portOrder = PortOrder::BySource);
    // The layers with every node without inputs just before its first consumer.
    QList<int> layersNearConsumers() const;
    // Every node with a consumer in the column just before its first consumer.
    QList<int> layersAsLateAsPossible() const;
    void fitToMargins();
    QPointF inputAnchor(const DiagramNode &node, int port) const;
    QPointF outputAnchor(const DiagramNode &node, int port) const;
    QRectF noteRect(const DiagramNode &node) const;

    // Wire routing.
    QString wireKey(const DiagramEdge &edge) const;
    // The source and target element ids named by a wire key.
    static std::pair<QUuid, QUuid> wireKeyElements(const QString &key);
    void routeWires();
    QList<QPointF> wirePolyline(int edge) const;

    // Hit tests and manual edits.
    int nodeAt(const QPointF &point) const;
    WireHit wireSegmentAt(const QPointF &point, double tolerance) const;
    // Moves a box; it stops at the paper's left and top edge, and the paper grows to the
    // right and downwards with it. Returns the displacement applied.
    QPointF moveNode(int index, const QPointF &delta);
    void beginWireDrag(const WireHit &hit);
    // Moves the dragged segment like a box; returns the displacement applied.
    QPointF dragWireSegment(const QPointF &delta);
    // Makes the paper large enough for the rectangle with the margins right of and below it.
    void growPaper(const QRectF &extent);
    // Ends a segment drag; the bends are stored only when the segment moved.
    void endWireDrag();
    void storeWirePoints(int edge, const QList<QPointF> &polyline);

    // Stored manual layout, as read from the project values.
    void applyOffsets(const QJsonValue &stored, const QSet<QUuid> &elementsInScene);
    void applyWirePoints(const QJsonValue &stored, const QSet<QUuid> &elementsInScene);
    // Removes from the scene's project values the stored layout no diagram of the scene can
    // use: entries of elements it does not hold, and values that are no box offset or wire
    // bends. Returns one sentence per kind of entry dropped.
    static QStringList dropUnusableLayout(graph::GraphScene &scene);

    // Drawing into any active painter, in diagram coordinates from (0, 0) to size.
    void paint(QPainter *painter) const;

private:
    // Placement and routing with the layers as they are; the ordering swaps neighbours after
    // each of its later sweeps too, or only at its end.
    void arrangeLayers(PortOrder portOrder, bool swapsEveryRound, OrderingStart start = OrderingStart::Best);
    // The route of one edge after its stored bends changed.
    void updateRoute(int edge);
    // Routes along a plan made for the nodes where they are.
    void routeWires(const RoutePlan &plan, const QList<bool> &manual);
    bool dragMoved = false;
};

// Slots of a node's inputs on each side: by the height of their sources (upper first on the
// left and bottom sides, lower first on the top side; an unfed port does not move), or as
// declared. Swaps the two sides of the exclusive-or operator when its second input's source
// lies lower.
void assignInputSlots(DiagramNode &node, const QList<std::optional<double>> &sourceY,
                      Diagram::PortOrder portOrder);
