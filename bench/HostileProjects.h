#pragma once

// Project texts of the kind a shared file may hold, written straight as compact JSON: at the
// sizes that matter, building them through QJsonDocument would cost more than opening them.
//   arrayoption   a Random Bytes whose "length" is an array of n numbers
//   orphans       diagram box positions and wire shapes of n elements the project lacks
//   bigtext       one Text Source whose text is n MB
//   unknown       n elements of types no build registers
//   texts         n Text Sources of 200 KB each
//   clique        n Concatenate elements, a wire from every one into every other
//   ring          n SHA2-256 elements in a ring of wires
#include <QByteArray>
#include <QString>

namespace hostile {

inline QByteArray id(qint64 i)
{
    return QByteArray("{00000000-0000-4000-8000-") + QByteArray::number(i).rightJustified(12, '0') + '}';
}

inline QByteArray position(qint64 i)
{
    return "{\"x\":" + QByteArray::number(-45000 + (i % 100) * 450)
        + ",\"y\":" + QByteArray::number(-45000 + (i / 100 % 200) * 250) + '}';
}

inline QByteArray element(qint64 i, const QByteArray &type, const QByteArray &options = "{}")
{
    return "{\"id\":\"" + id(i) + "\",\"model\":{\"name\":\"" + type + "\",\"options\":" + options
        + "},\"position\":" + position(i) + '}';
}

inline QByteArray wire(qint64 from, qint64 to, int inIndex)
{
    return "{\"out_id\":\"" + id(from) + "\",\"out_index\":0,\"in_id\":\"" + id(to)
        + "\",\"in_index\":" + QByteArray::number(inIndex) + '}';
}

inline QByteArray project(const QByteArray &nodes, const QByteArray &wires, const QByteArray &sceneData = {})
{
    QByteArray text;
    text.reserve(nodes.size() + wires.size() + sceneData.size() + 64);
    text += "{\"nodes\":[";
    text += nodes;
    text += "],\"connections\":[";
    text += wires;
    text += ']';
    if (!sceneData.isEmpty())
        text += ",\"sceneData\":" + sceneData;
    text += '}';
    return text;
}

inline QByteArray arrayOption(qint64 n)
{
    QByteArray numbers;
    numbers.reserve(2 * n + 2);
    numbers += '[';
    for (qint64 i = 0; i < n; ++i)
        numbers += i == 0 ? "0" : ",0";
    numbers += ']';
    return project(element(0, "Random Bytes", "{\"length\":" + numbers + '}'), {});
}

inline QByteArray orphans(qint64 n)
{
    QByteArray offsets = "{";
    QByteArray wires = "{";
    offsets.reserve(n * 52);
    wires.reserve(n * 96);
    for (qint64 i = 1; i <= n; ++i) {
        if (i > 1) {
            offsets += ',';
            wires += ',';
        }
        offsets += '"' + id(i) + "\":[12.5,-3.25]";
        wires += '"' + id(i) + ":0>" + id(i + 1) + ":0\":[[40,0],[40,30]]";
    }
    offsets += '}';
    wires += '}';
    return project(element(0, "Text Source"), {},
                   "{\"diagramOffsets\":" + offsets + ",\"diagramWires\":" + wires + '}');
}

inline QByteArray text(qint64 bytes)
{
    QByteArray text;
    text.reserve(bytes);
    static const char words[] = "lorem ipsum dolor sit amet ";
    for (qint64 i = 0; i < bytes; ++i)
        text += words[i % (sizeof(words) - 1)];
    return text;
}

inline QByteArray bigText(qint64 megabytes)
{
    return project(element(0, "Text Source", "{\"text\":\"" + text(megabytes * 1000 * 1000) + "\"}"), {});
}

inline QByteArray unknownTypes(qint64 n)
{
    QByteArray nodes;
    for (qint64 i = 0; i < n; ++i) {
        if (i > 0)
            nodes += ',';
        nodes += "{\"model\":{\"name\":\"Unknown " + QByteArray::number(i) + "\"}}";
    }
    return project(nodes, {});
}

inline QByteArray texts(qint64 n)
{
    const QByteArray options = "{\"text\":\"" + text(200 * 1000) + "\"}";
    QByteArray nodes;
    nodes.reserve(n * (options.size() + 160));
    for (qint64 i = 0; i < n; ++i) {
        if (i > 0)
            nodes += ',';
        nodes += element(i, "Text Source", options);
    }
    return project(nodes, {});
}

inline QByteArray clique(qint64 n)
{
    QByteArray nodes;
    QByteArray wires;
    for (qint64 i = 0; i < n; ++i) {
        if (i > 0)
            nodes += ',';
        nodes += element(i, "Concatenate");
        for (qint64 j = 0; j < n; ++j) {
            if (j == i)
                continue;
            if (!wires.isEmpty())
                wires += ',';
            wires += wire(i, j, int((i + j) % 2));
        }
    }
    return project(nodes, wires);
}

inline QByteArray ring(qint64 n)
{
    QByteArray nodes;
    QByteArray wires;
    for (qint64 i = 0; i < n; ++i) {
        if (i > 0) {
            nodes += ',';
            wires += ',';
        }
        nodes += element(i, "SHA2-256");
        wires += wire(i, (i + 1) % n, 0);
    }
    return project(nodes, wires);
}

} // namespace hostile
