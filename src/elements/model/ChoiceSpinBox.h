#pragma once

#include <QList>
#include <QSpinBox>

// A spin box that offers only the values its algorithm accepts: a few listed values (a tag
// length, a MAC size), or the whole range when no list is set. The arrows step from one
// value to the next, and a typed value outside the list is never taken.
class ChoiceSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit ChoiceSpinBox(QWidget *parent = nullptr);

    // Sorted values; empty for every value of the range. The range becomes their span, and a
    // current value outside the list moves to the nearest one (the larger on a tie).
    void setChoices(QList<int> values);
    const QList<int> &choices() const { return allowed; }
    bool allows(int value) const;

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int nearest(int value) const;
    QList<int> allowed;
};
