/*
 * Keeps a spin box to a sorted list of values, or to its plain range when the list is empty. Arrow
 * steps move an index along that list, typed text outside it stays unfinished, and fixup() turns
 * such text into the nearest listed value. The lookups are binary searches, so they depend on
 * setChoices() having sorted the list.
 */
#include "ChoiceSpinBox.h"

#include <algorithm>
#include <cstdlib>

ChoiceSpinBox::ChoiceSpinBox(QWidget *parent)
    : QSpinBox(parent)
{ }

void ChoiceSpinBox::setChoices(QList<int> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    allowed = values;
    if (!allowed.isEmpty()) {
        setRange(allowed.first(), allowed.last());
        // setRange() has already pulled an outside value to one end; what is left to move lies in
        // a gap between choices.
        if (!allows(value()))
            setValue(nearest(value()));
    }
}

bool ChoiceSpinBox::allows(int candidate) const
{
    if (candidate < minimum() || candidate > maximum())
        return false;
    return allowed.isEmpty() || std::binary_search(allowed.cbegin(), allowed.cend(), candidate);
}

int ChoiceSpinBox::nearest(int candidate) const
{
    if (allowed.isEmpty())
        return std::clamp(candidate, minimum(), maximum());
    int best = allowed.first();
    for (const int choice : allowed) {
        // The list ascends, so "<=" lets the larger choice win a tie: 14 between 12 and 16 gives
        // 16.
        if (std::abs(choice - candidate) <= std::abs(best - candidate))
            best = choice;
    }
    return best;
}

void ChoiceSpinBox::stepBy(int steps)
{
    if (allowed.isEmpty()) {
        QSpinBox::stepBy(steps);
        return;
    }
    auto at = std::lower_bound(allowed.cbegin(), allowed.cend(), value());
    qsizetype index = at - allowed.cbegin();
    // From 14 among 12 and 16, lower_bound gives index 1; a step up starts from 0 and reaches 16,
    // a step down goes from 1 to 12.
    if (at == allowed.cend() || *at != value())
        index -= steps > 0 ? 1 : 0; // between two choices: the first step lands on a neighbour
    index = std::clamp<qsizetype>(index + steps, 0, allowed.size() - 1);
    setValue(allowed.at(index));
}

QAbstractSpinBox::StepEnabled ChoiceSpinBox::stepEnabled() const
{
    if (allowed.isEmpty())
        return QSpinBox::stepEnabled();
    StepEnabled enabled = StepNone;
    if (value() > allowed.first())
        enabled |= StepDownEnabled;
    if (value() < allowed.last())
        enabled |= StepUpEnabled;
    return enabled;
}

QValidator::State ChoiceSpinBox::validate(QString &input, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state != QValidator::Acceptable || allowed.isEmpty())
        return state;
    const int typed = valueFromText(input);
    // A value that is a special text (the minimum) or a listed one is taken; another is still
    // being typed.
    return allows(typed) ? QValidator::Acceptable : QValidator::Intermediate;
}

void ChoiceSpinBox::fixup(QString &input) const
{
    QSpinBox::fixup(input);
    if (!allowed.isEmpty())
        input = textFromValue(nearest(valueFromText(input)));
}
