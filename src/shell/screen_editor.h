#pragma once

#include "editor/screen_fields.h"

#include <QPlainTextEdit>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QMimeData;
class QPushButton;

namespace qvt {

class Messages;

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
//
// It shows a stored screen text in its editor form (each field numbered from
// the start, coloured) and hands every accepted change back in stored form
// through `Edited`. A text the record cannot carry or a character outside the
// code page is refused with a message, the box going back to its last good
// text.
class ScreenEditor : public QWidget {
    Q_OBJECT

public:
    explicit ScreenEditor(Messages& messages, QWidget* parent = nullptr);

    ScreenTextEdit* textEdit() const { return edit_; }
    QLabel* ruler() const { return ruler_; }
    QPushButton* insertVariableButton() const { return insertButton_; }
    QPushButton* copyButton() const { return copyButton_; }

    // Shows `stored`, the cursor at the start.
    void Load(const std::string& stored);
    // Shows nothing and forgets the fields.
    void Clear();
    // After the text changed under the box (an undo): the cursor goes behind
    // what changed since the box showed `before`.
    void PlaceCursorAtChange(const QString& before);
    // The field table of the text shown.
    const std::vector<ScreenField>& fields() const { return fields_; }

signals:
    // The user typed, pasted or inserted a variable: the new text in stored
    // form. `typing` is false for an inserted variable, a step of its own.
    void Edited(const std::string& stored, bool typing);

private:
    // The box's text as bytes, lines joined by CR LF.
    QString EditorText() const;
    // Puts the editor form of `stored` into the box and colours its fields;
    // the cursor goes to `cursor` (-1: the start).
    void ShowText(const std::string& stored, int cursor);
    void ColourFields(const std::string& editorText);
    void Revert();
    void OnTextChanged();
    void InsertVariable();
    void CopyWithVariable();

    Messages& messages_;
    QLabel* ruler_;
    ScreenTextEdit* edit_;
    QPushButton* insertButton_;
    QPushButton* copyButton_;
    std::vector<ScreenField> fields_;
    // The text shown, in stored form, and as the box last held it when good.
    std::string stored_;
    QString accepted_;
    bool updating_ = false;
};

} // namespace qvt
