#pragma once

#include <QFont>
#include <QRect>

#include <string>

// Converts dialog units to pixels from a dialog font: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth of
// its character height. The average width is that of the 52 Latin letters,
// rounded to whole pixels.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font);

    int BaseWidth() const { return m_nBaseWidth; }
    int BaseHeight() const { return m_nBaseHeight; }

    int ToPixelsX(int dialogUnits) const;
    int ToPixelsY(int dialogUnits) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;

private:
    int m_nBaseWidth;
    int m_nBaseHeight;
};

// The font a dialog template names, at its point size. The old Windows
// faces ("MS Sans Serif", "Helv", "MS Shell Dlg") do not exist here and
// become the application's default sans-serif face.
QFont DialogFont(const std::string& faceName, int pointSize);
