#pragma once

#include "core/display_list.h"

#include <QWidget>

namespace qvt {

// A picture of the label window drawn from its display list: the label
// surface (which also takes the mouse) or the print preview. Only what is
// exposed is painted. The widget keeps no copy of the list: it is the
// window's, rebuilt in place, and must live as long as the widget.
class LabelPictureWidget : public QWidget {
    Q_OBJECT

public:
    LabelPictureWidget(const DisplayList& picture, bool takesMouse);

signals:
    // Positions in picture pixels.
    void pressed(int x, int y);
    // `leftButtonOnly`: the left button is held with no other button and no
    // modifier key, as a drag needs.
    void moved(int x, int y, bool leftButtonOnly);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const DisplayList& picture_;
    bool takesMouse_;
};

} // namespace qvt
