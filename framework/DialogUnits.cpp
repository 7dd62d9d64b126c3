/*
 * Scales dialog coordinates to pixels for a given font. The constructor measures the font once and
 * keeps two base sizes; the conversions are plain arithmetic on them, so a later change of font
 * needs a new object.
 */
#include "framework/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>

namespace {

// Multiplies, then divides, rounding half away from zero as the window system does.
int ScaleRounded(int value, int numerator, int denominator) {
    // Widened before multiplying, so a large coordinate cannot overflow int.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // With a base width of 6, -3 units give -18 / 4: -((18 + 2) / 4) = -5, the mirror of +5.
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

} // namespace

CDialogUnits::CDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters / 26 is twice the average width; adding 1 and halving rounds it: 390 pixels give 15,
    // then 8.
    m_nBaseWidth = (letters / 26 + 1) / 2;
    m_nBaseHeight = metrics.height();
}

int CDialogUnits::ToPixelsX(int dialogUnits) const {
    return ScaleRounded(dialogUnits, m_nBaseWidth, 4);
}

int CDialogUnits::ToPixelsY(int dialogUnits) const {
    return ScaleRounded(dialogUnits, m_nBaseHeight, 8);
}

QRect CDialogUnits::ToPixels(int x, int y, int cx, int cy) const {
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(cx), ToPixelsY(cy));
}

QFont DialogFont(const std::string& faceName, int pointSize) {
    QFont font = QApplication::font();
    const QString face = QString::fromStdString(faceName);
    const bool windowsFace = face.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0 ||
                             face.compare(u"Helv", Qt::CaseInsensitive) == 0 ||
                             face.compare(u"MS Shell Dlg", Qt::CaseInsensitive) == 0;
    // An old face or an empty name keeps the application's family; only the size may still change.
    if (!windowsFace && !face.isEmpty()) {
        font.setFamily(face);
    }
    if (pointSize > 0) {
        font.setPointSize(pointSize);
    }
    return font;
}
