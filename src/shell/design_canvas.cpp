/*
 * Shows one display list in a scroll area at a zoom factor, and turns viewport events into picture
 * coordinates. The list shown is the fixed picture when SetPicture gave one, and otherwise the
 * editor's. Each change goes through PictureChanged, which sets the scroll ranges from the picture
 * size times zoom_ and repaints. Scroll bar values are in zoomed pixels, so ToPicture and
 * ToViewport add or subtract them around a divide or multiply by zoom_. Mouse events leave as
 * signals in picture pixels for the window to pass on.
 */
#include "shell/design_canvas.h"

#include "core/display_painter.h"
#include "editor/machine_editor.h"
#include "editor/machine_picture.h"
#include "model/item.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qvt {

DesignCanvas::DesignCanvas(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Without tracking, mouseMoved would only be emitted while a button is held, not while the
    // pointer merely hovers.
    viewport()->setMouseTracking(true);
    // paintEvent fills every exposed rectangle itself, so Qt need not erase the viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The window routes arrows and Delete to the picture only while this widget or its viewport
    // has the focus, so the canvas must be able to take it.
    setFocusPolicy(Qt::StrongFocus);
}

void DesignCanvas::SetEditor(MachineEditor* editor)
{
    editor_ = editor;
    PictureChanged();
}

void DesignCanvas::SetPicture(const DisplayList* picture)
{
    fixedPicture_ = picture;
    PictureChanged();
}

const DisplayList* DesignCanvas::ShownPicture() const
{
    // A fixed picture wins even while an editor is also set.
    if (fixedPicture_)
        return fixedPicture_;
    return editor_ ? &editor_->Picture() : nullptr;
}

void DesignCanvas::PictureChanged()
{
    UpdateScrollBars();
    viewport()->update();
}

void DesignCanvas::UpdateScrollBars()
{
    // With neither picture the size stays 0 by 0, and both ranges end at 0.
    int width = 0, height = 0;
    if (fixedPicture_) {
        // Rounded up so the last partial pixel can be scrolled to: a 1000-pixel-wide picture at
        // zoom 1.25 gives 1250.
        width = int(std::ceil(fixedPicture_->width * zoom_));
        height = int(std::ceil(fixedPicture_->height * zoom_));
    } else if (editor_) {
        width = int(std::ceil(editor_->PictureWidth() * zoom_));
        height = int(std::ceil(editor_->PictureHeight() * zoom_));
    }
    const QSize view = viewport()->size();
    // The range is the content size minus the view: 1250 wide in an 800-pixel viewport scrolls
    // from 0 to 450, and a picture narrower than the view gives 0.
    horizontalScrollBar()->setRange(0, std::max(0, width - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    // One arrow step is a quarter of a cell at the current zoom, and never less than one pixel.
    horizontalScrollBar()->setSingleStep(std::max(1, int(kCellWidth * zoom_ / 4)));
    verticalScrollBar()->setRange(0, std::max(0, height - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(std::max(1, int(kCellHeight * zoom_ / 4)));
}

QPoint DesignCanvas::ToPicture(QPoint p) const
{
    // Flooring, not truncation, sends points left of or above the picture to negative pixels
    // instead of 0. At zoom 2 with scroll 100, viewport x 5 gives floor(105 / 2) = 52.
    return {int(std::floor((p.x() + horizontalScrollBar()->value()) / zoom_)),
            int(std::floor((p.y() + verticalScrollBar()->value()) / zoom_))};
}

QPoint DesignCanvas::ToViewport(QPoint p) const
{
    return {int(p.x() * zoom_) - horizontalScrollBar()->value(), int(p.y() * zoom_) - verticalScrollBar()->value()};
}

bool DesignCanvas::ScrollToCell(int row, int column)
{
    // The rule works in picture pixels; the view scales it.
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The current scroll and the viewport size are converted to picture pixels, so that the cell
    // rule can run unzoomed.
    const ScrollPosition now{int(std::lround(h->value() / zoom_)), int(std::lround(v->value() / zoom_))};
    const ScrollPosition wanted =
        qvt::ScrollToCell(now, int(viewport()->width() / zoom_), int(viewport()->height() / zoom_), row, column);
    const int beforeX = h->value();
    const int beforeY = v->value();
    // Only an axis the rule moved is set, so that rounding back to zoomed pixels cannot shift an
    // axis that should stay.
    if (wanted.x != now.x)
        h->setValue(int(std::lround(wanted.x * zoom_)));
    if (wanted.y != now.y)
        v->setValue(int(std::lround(wanted.y * zoom_)));
    // Compared after setValue has clamped to the range, so a move that the range absorbs still
    // counts as nothing moved.
    return h->value() == beforeX && v->value() == beforeY;
}

void DesignCanvas::SetZoom(double zoom)
{
    SetZoom(zoom, viewport()->rect().center());
}

void DesignCanvas::SetZoom(double zoom, QPoint anchor)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // An unchanged zoom after clamping emits no zoomChanged.
    if (zoom == zoom_)
        return;
    // Keep the picture point under the anchor where it is.
    const double px = (anchor.x() + horizontalScrollBar()->value()) / zoom_;
    const double py = (anchor.y() + verticalScrollBar()->value()) / zoom_;
    zoom_ = zoom;
    // The ranges must grow before setValue, or the new scroll would be clamped to the old range.
    UpdateScrollBars();
    horizontalScrollBar()->setValue(int(std::lround(px * zoom_ - anchor.x())));
    verticalScrollBar()->setValue(int(std::lround(py * zoom_ - anchor.y())));
    viewport()->update();
    emit zoomChanged(zoom_);
}

void DesignCanvas::ZoomIn()
{
    // Repeated steps stop at kMaxZoom and kMinZoom through the clamp in SetZoom.
    SetZoom(zoom_ * 1.25);
}

void DesignCanvas::ZoomOut()
{
    SetZoom(zoom_ / 1.25);
}

void DesignCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // The whole exposed area is first filled dark, so whatever lies outside the picture shows as
    // the margin.
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    const DisplayList* shown = ShownPicture();
    if (!shown)
        return;
    const DisplayList& picture = *shown;
    const int sx = horizontalScrollBar()->value();
    const int sy = verticalScrollBar()->value();
    // Translate then scale, so everything painted after this works in picture pixels.
    painter.translate(-sx, -sy);
    painter.scale(zoom_, zoom_);
    // The exposed region in picture pixels, grown by one for the pixels a
    // scaled edge shares with its neighbour.
    const QRect exposed = event->rect();
    // For example, at zoom 2 with scroll 0, an exposed rectangle at x 11, 9 wide, becomes picture
    // x 4, 8 wide: floor(11 / 2) - 1 and ceil(9 / 2) + 3.
    const QRect inPicture(int(std::floor((exposed.left() + sx) / zoom_)) - 1,
                          int(std::floor((exposed.top() + sy) / zoom_)) - 1,
                          int(std::ceil(exposed.width() / zoom_)) + 3, int(std::ceil(exposed.height() / zoom_)) + 3);
    const QRect pictureRect(0, 0, picture.width, picture.height);
    // Only the picture part gets the background colour; the dark margin stays outside it.
    painter.fillRect(inPicture & pictureRect, QColor(picture.background.r, picture.background.g, picture.background.b));
    painter.setClipRect(pictureRect);
    PaintDisplayList(painter, picture, inPicture & pictureRect);
    // The overlay is painted after the picture, so the markers lie on top of the items.
    if (overlay_)
        PaintDisplayList(painter, *overlay_, inPicture & pictureRect);
}

void DesignCanvas::SetOverlay(const DisplayList* overlay, std::vector<OverlayTip> tips)
{
    overlay_ = overlay;
    tips_ = std::move(tips);
    viewport()->update();
}

QString DesignCanvas::OverlayTipAt(QPoint p) const
{
    // Without an overlay no tip is found, even if tips_ still holds entries.
    if (!overlay_)
        return {};
    // The first rectangle containing the point wins; right and bottom edges are exclusive.
    for (const OverlayTip& tip : tips_)
        if (p.x() >= tip.first.left && p.x() < tip.first.right && p.y() >= tip.first.top && p.y() < tip.first.bottom)
            return tip.second;
    return {};
}

bool DesignCanvas::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The help event's position is in viewport pixels, while the tip rectangles are in picture
        // pixels.
        const QString tip = OverlayTipAt(ToPicture(help->pos()));
        if (tip.isEmpty()) {
            QToolTip::hideText();
            // With no tip under the pointer, any tooltip already shown is hidden. The event is
            // still reported as handled.
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void DesignCanvas::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The page steps and ranges depend on the viewport size, so they follow every resize.
    UpdateScrollBars();
}

void DesignCanvas::scrollContentsBy(int, int)
{
    // Called when either scroll bar moves. paintEvent reads the scroll values itself, so a full
    // repaint is all that is needed.
    viewport()->update();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(ToPicture(event->position().toPoint()));
}

void DesignCanvas::mousePressEvent(QMouseEvent* event)
{
    // A press takes the focus, so that the window then treats the arrows and Delete as meant for
    // the picture.
    setFocus(Qt::MouseFocusReason);
    emit mousePressed(ToPicture(event->position().toPoint()), event->button());
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseReleased(ToPicture(event->position().toPoint()), event->button());
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit mouseDoubleClicked(ToPicture(event->position().toPoint()));
}

void DesignCanvas::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys move the selection and Delete deletes: the window
    // handles them, so they must not scroll the view here.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    // Ignoring lets the key reach the window's keyPressEvent instead of being taken for scrolling.
    case Qt::Key_Delete: event->ignore(); return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void DesignCanvas::wheelEvent(QWheelEvent* event)
{
    // Ctrl with the wheel zooms about the pointer, and the event is accepted so that it does not
    // scroll as well; without Ctrl the base class scrolls.
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = event->angleDelta().y();
        if (delta != 0)
            SetZoom(delta > 0 ? zoom_ * 1.25 : zoom_ / 1.25, event->position().toPoint());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace qvt
