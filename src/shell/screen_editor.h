#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include <utility>
#include <vector>

class QLabel;
class QMimeData;
class QPushButton;

namespace qvt {

// The text box of the screen editor: a fixed-pitch box that shows exactly the
// terminal's 8 lines of 20 characters, without scroll bars, word wrap or a
// length limit, with the screen's line numbers 1 to 8 painted at both sides on
// the rows of the text. Its size is measured from its font as the box lays the
// text out, so it holds at any font size and screen scale.
class ScreenTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int kLines = 8;
    static constexpr int kColumns = 20;

    explicit ScreenTextEdit(QWidget* parent = nullptr);

    // Colours the ranges [position, position + length) of the document red.
    void SetFieldRanges(const std::vector<std::pair<int, int>>& ranges);
    const std::vector<std::pair<int, int>>& fieldRanges() const { return fieldRanges_; }
    // Width of each line number column.
    int numberWidth() const;
    // The areas the line numbers are painted in, left and right of the text.
    QWidget* leftNumbers() const { return leftNumbers_; }
    QWidget* rightNumbers() const { return rightNumbers_; }
    // Baseline of screen line `line` (0..7) in viewport (and number area)
    // coordinates: the text's own baseline where the line exists.
    qreal lineBaseline(int line) const;

signals:
    // Around text inserted from the clipboard or dropped in, which is a step
    // of its own rather than part of the typing around it.
    void aboutToInsertFromMimeData();
    void insertedFromMimeData();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void FitScreen();
    void PaintNumbers(QWidget* area);
    void PlaceNumberAreas();

    QWidget* leftNumbers_;
    QWidget* rightNumbers_;
    std::vector<std::pair<int, int>> fieldRanges_;
    qreal lineHeight_ = 0; // of one line as the box lays it out
};

// The screen row of the property panel: the column ruler, the text box with
// its line numbers, and the buttons "Insert Variable" and "Copy with variable".
class ScreenEditor : public QWidget {
    Q_OBJECT

public:
    explicit ScreenEditor(QWidget* parent = nullptr);

    ScreenTextEdit* textEdit() const { return edit_; }
    QLabel* ruler() const { return ruler_; }
    QPushButton* insertVariableButton() const { return insertButton_; }
    QPushButton* copyButton() const { return copyButton_; }

private:
    QLabel* ruler_;
    ScreenTextEdit* edit_;
    QPushButton* insertButton_;
    QPushButton* copyButton_;
};

} // namespace qvt
