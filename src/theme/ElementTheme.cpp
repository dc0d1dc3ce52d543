#include "ElementTheme.h"

QPalette elementEditorPalette()
{
    QPalette palette;
    const auto set
        = [&palette](QPalette::ColorRole role, const QColor &colour) { palette.setColor(role, colour); };
    set(QPalette::Window, QColor(64, 64, 64));
    set(QPalette::WindowText, QColor(220, 220, 220));
    set(QPalette::Base, QColor(46, 46, 46));
    set(QPalette::AlternateBase, QColor(53, 53, 53));
    set(QPalette::Text, QColor(230, 230, 230));
    set(QPalette::PlaceholderText, QColor(154, 154, 154));
    set(QPalette::Button, QColor(60, 60, 60));
    set(QPalette::ButtonText, QColor(224, 224, 224));
    set(QPalette::BrightText, QColor(255, 255, 255));
    set(QPalette::Light, QColor(92, 92, 92));
    set(QPalette::Midlight, QColor(76, 76, 76));
    set(QPalette::Mid, QColor(42, 42, 42));
    set(QPalette::Dark, QColor(32, 32, 32));
    set(QPalette::Shadow, QColor(20, 20, 20));
    set(QPalette::Highlight, QColor(38, 128, 235));
    set(QPalette::HighlightedText, QColor(255, 255, 255));
    set(QPalette::Link, QColor(122, 167, 255));
    set(QPalette::ToolTipBase, QColor(38, 38, 38));
    set(QPalette::ToolTipText, QColor(230, 230, 230));
    // Switched-off controls stay legible, only quieter.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(150, 150, 150));
    return palette;
}
