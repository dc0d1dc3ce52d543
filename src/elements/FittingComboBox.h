#pragma once

#include <QComboBox>

// The combo box of every choice: its popup fits into the visible part of the canvas.
class FittingComboBox : public QComboBox
{
public:
    FittingComboBox();
    void showPopup() override;
};
