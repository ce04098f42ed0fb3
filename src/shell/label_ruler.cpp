/*
 * Draws a dimension line with end ticks and its caption centred on a blanked gap. A turned ruler
 * draws the same horizontal figure rotated a quarter turn, so its length and thickness swap width
 * and height.
 */
#include "shell/label_ruler.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace qvt {

RulerLabel::RulerLabel(const QString& name, bool turned, QWidget* parent) : QWidget(parent), turned_(turned)
{
    setObjectName(name);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    // One text line plus 4 pixels: a 14-pixel line height gives an 18-pixel thickness.
    const int thickness = QFontMetrics(font).height() + 4;
    if (turned)
        setFixedWidth(thickness);
    else
        setFixedHeight(thickness);
}

void RulerLabel::setText(const QString& text)
{
    text_ = text;
    update();
}

void RulerLabel::SetLength(int pixels)
{
    if (turned_)
        setFixedHeight(pixels);
    else
        setFixedWidth(pixels);
}

void RulerLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const int length = turned_ ? height() : width();
    const int across = turned_ ? width() : height();
    if (turned_) {
        // Moving the origin to the bottom and rotating by -90 degrees makes x run upward, so the
        // caption reads from the bottom up.
        p.translate(0, length);
        p.rotate(-90);
    }
    const int mid = across / 2;
    p.drawLine(0, mid, length - 1, mid);
    p.drawLine(0, mid - 3, 0, mid + 3);
    p.drawLine(length - 1, mid - 3, length - 1, mid + 3);
    const int textWidth = p.fontMetrics().horizontalAdvance(text_) + 6;
    // Blanks a strip 6 pixels wider than the text across the full thickness, so the line shows
    // broken around the caption.
    p.fillRect(QRect((length - textWidth) / 2, 0, textWidth, across), palette().color(QPalette::Window));
    p.drawText(QRect(0, 0, length, across), Qt::AlignCenter, text_);
}

} // namespace qvt
