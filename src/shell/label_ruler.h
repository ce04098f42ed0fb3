#pragma once

#include <QString>
#include <QWidget>

namespace qvt {

// A size ruler beside the label surface: a line as long as the surface with
// end ticks and the size in millimetres at its middle, turned a quarter (read
// from the bottom up) for the one on the left.
class RulerLabel : public QWidget {
public:
    RulerLabel(const QString& name, bool turned, QWidget* parent);
    QString text() const { return text_; }
    void setText(const QString& text);
    void SetLength(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool turned_;
    QString text_;
};

} // namespace qvt
