#pragma once

#include "core/display_list.h"

#include <QAbstractScrollArea>
#include <QString>

#include <utility>
#include <vector>

namespace qvt {

class MachineEditor;

// The scrollable view of a machine's picture. It paints the exposed part of
// the editor's picture in its paint event (which builds the picture when the
// machine changed since it was last built) and reports mouse events in
// picture pixels, whatever the zoom. The picture's geometry never changes
// with the zoom; only the view scales it.
class DesignCanvas : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit DesignCanvas(QWidget* parent = nullptr);

    // The editor stays owned by the caller and must outlive its display here.
    void SetEditor(MachineEditor* editor);
    // Shows a picture built elsewhere instead of an editor's (the trial run's
    // pictures); the list stays the caller's. Null goes back to the editor.
    void SetPicture(const DisplayList* picture);
    // Call after the machine changed: the picture is painted again, and the
    // scroll range follows the grid.
    void PictureChanged();

    // Drawn over the picture, not part of it (the warning markers); each tip
    // is shown as the tooltip of its rectangle. The list stays the caller's;
    // null takes the overlay away.
    using OverlayTip = std::pair<PixelRect, QString>;
    void SetOverlay(const DisplayList* overlay, std::vector<OverlayTip> tips);
    const DisplayList* overlay() const { return overlay_; }
    // The tip of the overlay at a picture point; empty when there is none.
    QString OverlayTipAt(QPoint picturePoint) const;

    // Scrolls so that the cell is visible, in whole cells as the design
    // window always has: right or down in steps of a cell until the cell's far
    // edge is in view, then back to its near edge when that is hidden. True
    // when nothing had to move.
    bool ScrollToCell(int row, int column);

    double zoom() const { return zoom_; }
    // 0.25 to 4; about `anchor` (viewport pixels), or the view's centre.
    void SetZoom(double zoom);
    void SetZoom(double zoom, QPoint anchor);
    void ZoomIn();
    void ZoomOut();
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 4.0;

    // Viewport pixel to picture pixel, and back.
    QPoint ToPicture(QPoint viewportPoint) const;
    QPoint ToViewport(QPoint picturePoint) const;

signals:
    void mouseMoved(QPoint picturePoint);
    void mousePressed(QPoint picturePoint, Qt::MouseButton button);
    void mouseReleased(QPoint picturePoint, Qt::MouseButton button);
    void mouseDoubleClicked(QPoint picturePoint);
    void zoomChanged(double zoom);

protected:
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollBars();

    // The picture shown: the fixed one when set, else the editor's.
    const DisplayList* ShownPicture() const;

    MachineEditor* editor_ = nullptr;
    const DisplayList* fixedPicture_ = nullptr;
    const DisplayList* overlay_ = nullptr;
    std::vector<OverlayTip> tips_;
    double zoom_ = 1.0;
};

} // namespace qvt
