#pragma once

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace graph {

enum class PortType : int { In = 0, Out = 1 };

// No value (nothing connected, nothing computed) is distinct from an empty array.
using PortValue = std::optional<QByteArray>;

// The contract between the graph layer and an element's behaviour.
class NodeModel : public QObject
{
    Q_OBJECT
public:
    enum Status : int { Ok = 0, MissingInput = 1, Error = 2 };

    NodeModel() = default;
    ~NodeModel() override = default;

    virtual QString name() const = 0;
    virtual QString caption() const = 0;
    virtual QColor color() const = 0;
    virtual unsigned portCount(PortType type) const = 0;
    virtual QString portLabel(PortType type, int index) const = 0;
    virtual bool isInputOptional(int index) const = 0;
    // Recomputes inside the call and announces the outputs before returning.
    virtual void setInput(int index, const PortValue &value) = 0;
    // Replaces the value of every input at once (an input without an entry gets no value)
    // and recomputes once; a project coming in hands each element all its inputs this way.
    // A model that does not override it takes them one by one.
    virtual void setInputs(const QList<PortValue> &values);
    virtual PortValue output(int index) const = 0;
    virtual QWidget *detailsWidget() = 0;
    virtual int status() const = 0;
    virtual QString statusMessage() const = 0;
    virtual QString description() const = 0;
    virtual QJsonObject save() const;
    virtual void restore(const QJsonObject &saved) = 0;
    // What the last restore left out of the saved object, one line each, for the note on a
    // project that was only partly loaded.
    virtual QStringList restoreNotes() const { return {}; }

Q_SIGNALS:
    void outputChanged(int port);
    void appearanceChanged();
};

// While one exists on this thread, element models that honour it skip the evaluations of their
// construction and of restore: a scene that builds a whole project holds one and then hands
// every element its inputs with setInputs, so that each evaluates once, after its inputs.
class DeferredEvaluation
{
public:
    DeferredEvaluation();
    ~DeferredEvaluation();
    DeferredEvaluation(const DeferredEvaluation &) = delete;
    DeferredEvaluation &operator=(const DeferredEvaluation &) = delete;
    static bool active();
};

} // namespace graph
