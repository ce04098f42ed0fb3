/*
 * Paints the display list it borrows into each exposed rectangle. Only when built to take the
 * mouse, it forwards presses, moves and releases as signals in widget pixels and shows the pointer
 * position as a live tooltip.
 */
#include "shell/label_picture_widget.h"

#include "core/display_painter.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

namespace qvt {

LabelPictureWidget::LabelPictureWidget(const DisplayList& picture, bool takesMouse)
    : QWidget(nullptr), picture_(picture), takesMouse_(takesMouse)
{
    // Declares that painting covers every exposed pixel, so Qt does not erase the background
    // before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (takesMouse) {
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
        setCursor(Qt::CrossCursor);
    }
}

void LabelPictureWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    PaintDisplayList(painter, picture_, event->rect());
}

void LabelPictureWidget::mousePressEvent(QMouseEvent* event)
{
    if (!takesMouse_)
        return;
    // The click gives the widget keyboard focus, as its ClickFocus policy allows.
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    emit pressed(p.x(), p.y());
}

void LabelPictureWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!takesMouse_)
        return;
    const QPoint p = event->position().toPoint();
    // The mouse position as the hint, "120,45".
    const QString hint = QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    setToolTip(hint);
    // Only a visible widget pops the tooltip, so a hidden one never shows a stray hint.
    if (isVisible())
        QToolTip::showText(event->globalPosition().toPoint(), hint, this);
    // buttons() is compared with the whole set, so a second held button or any modifier makes the
    // flag false.
    emit moved(p.x(), p.y(), event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier);
}

void LabelPictureWidget::mouseReleaseEvent(QMouseEvent*)
{
    if (takesMouse_)
        emit released();
}

} // namespace qvt
