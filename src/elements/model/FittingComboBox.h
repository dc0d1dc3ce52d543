#pragma once

#include <QComboBox>

// The combo box of every choice: its popup fits into the visible part of the canvas.
class FittingComboBox : public QComboBox
{
public:
    explicit FittingComboBox(QWidget *parent = nullptr);
    void showPopup() override;
};
