#pragma once

#include <QWidget>

namespace graph {
class GraphScene;
}

// Stand-ins for the Diagram and Code pages and the information panel; each is built
// from the scene like the panel it stands for, so swapping one in touches nothing else.
class PagePlaceholder : public QWidget
{
    Q_OBJECT
public:
    PagePlaceholder(const QString &objectName, const QString &text, QWidget *parent = nullptr);
};

class DiagramPlaceholder : public PagePlaceholder
{
    Q_OBJECT
public:
    explicit DiagramPlaceholder(graph::GraphScene *scene, QWidget *parent = nullptr);
};

class CodePlaceholder : public PagePlaceholder
{
    Q_OBJECT
public:
    explicit CodePlaceholder(graph::GraphScene *scene, QWidget *parent = nullptr);
};

class InfoPlaceholder : public PagePlaceholder
{
    Q_OBJECT
public:
    explicit InfoPlaceholder(graph::GraphScene *scene, QWidget *parent = nullptr);

public Q_SLOTS:
    void showModel(const QString &modelName);
};
