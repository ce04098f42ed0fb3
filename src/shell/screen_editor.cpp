/*
 * Implements the screen editor: a fixed-size text box that holds exactly kLines by kColumns cells,
 * with line numbers painted beside it, and the widget around the box that converts between stored
 * screen text and its editor form. Text goes from stored form through ScreenTextForEditor and
 * fromCp1254 into the box. Each user change comes back through toCp1254 and ScreenTextFromEditor,
 * is checked by TypedTextProblem and is either emitted through Edited or refused and rolled back
 * to accepted_. While updating_ is set, text changes made by the code itself skip those checks.
 * fields_ has to describe the text currently shown so that the red field ranges land in the right
 * place.
 */
#include "shell/screen_editor.h"

#include "core/cp1254.h"
#include "core/messages.h"
#include "editor/property_rows.h"
#include "shell/text_change.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qvt {

namespace {

// Margin of the box's document in pixels; the document FitScreen measures and the ruler's left
// offset use the same value, so they line up with the box's own layout.
constexpr int kDocumentMargin = 2;

// Position in the box's document of byte `offset` of `text`, where a CR LF
// pair is one line break.
int DocumentPosition(std::string_view text, std::size_t offset)
{
    int position = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        // The CR of a CR LF pair adds nothing, so the pair counts as one break; in "AB\r\nC",
        // offset 4 (the C) maps to position 3.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        ++position;
    }
    return position;
}

QFont ScreenFont()
{
    QFont font(QStringLiteral("Liberation Mono"));
    // The monospace hint and fixed pitch let Qt fall back to another fixed-width font when the
    // named one is missing, so every column keeps the same width.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(11);
    return font;
}

} // namespace

ScreenTextEdit::ScreenTextEdit(QWidget* parent)
    : QPlainTextEdit(parent), leftNumbers_(new QWidget(this)), rightNumbers_(new QWidget(this))
{
    setObjectName("screenText");
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves focus on to the buttons instead of putting a tab character into the screen text.
    setTabChangesFocus(true);
    // The box is as large as a screen: what goes beyond it scrolls with the
    // cursor, and bars would only take room from the screen.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(kDocumentMargin);
    leftNumbers_->setObjectName("leftLineNumbers");
    rightNumbers_->setObjectName("rightLineNumbers");
    // Paint events of both areas are caught by eventFilter, which draws the numbers itself.
    for (QWidget* area : {leftNumbers_, rightNumbers_})
        area->installEventFilter(this);
    setFont(ScreenFont());
    // Sizes the box for its current font; changeEvent measures again whenever the font or style
    // changes later.
    FitScreen();

    // updateRequest fires when the viewport repaints or scrolls, so the numbers are repainted to
    // follow the text lines.
    connect(this, &QPlainTextEdit::updateRequest, this, [this] {
        leftNumbers_->update();
        rightNumbers_->update();
    });
}

int ScreenTextEdit::numberWidth() const
{
    // One digit is enough because the numbers only run from 1 to 8; the 6 extra pixels are padding
    // around it.
    return QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) + 6;
}

void ScreenTextEdit::FitScreen()
{
    // A full screen of the widest character, laid out as the box lays out its
    // own text: the same font, margin and layout, so the same fractions of a
    // pixel per line at any screen scale.
    QTextDocument screen;
    screen.setDefaultFont(font());
    screen.setDocumentMargin(kDocumentMargin);
    // A plain-text layout like the box's own, so the line heights measured here match the box's
    // and not those of a rich-text layout.
    auto* layout = new QPlainTextDocumentLayout(&screen);
    screen.setDocumentLayout(layout);
    QStringList lines;
    for (int i = 0; i < kLines; ++i)
        lines << QString(kColumns, QLatin1Char('W'));
    screen.setPlainText(lines.join(QLatin1Char('\n')));
    qreal height = 0;
    qreal width = 0;
    for (QTextBlock block = screen.begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the block out
        const QTextLine line = block.layout()->lineAt(0);
        height += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    // Average line height; lineBaseline uses it to step past the last laid-out line.
    lineHeight_ = height / kLines;
    // The box scrolls once the text (with its margins) is wider than the
    // view, and scrolls a line away once the last line reaches the view's
    // height less a margin and a pixel; the cursor after the last column
    // needs its own width.
    const int viewWidth = int(std::ceil(width + 2 * kDocumentMargin)) + cursorWidth();
    const int viewHeight = int(std::ceil(height + 2 * kDocumentMargin)) + 1;
    for (QWidget* area : {leftNumbers_, rightNumbers_})
        area->setFont(font());
    // The viewport margins leave a number column on each side, and PlaceNumberAreas puts the areas
    // into them.
    setViewportMargins(numberWidth(), 0, numberWidth(), 0);
    const int frame = 2 * frameWidth();
    // For example, a number width of 12, a view width of 150 and a frame width of 1 give a box
    // 2*12 + 150 + 2 = 176 pixels wide.
    setFixedSize(2 * numberWidth() + viewWidth + frame, viewHeight + frame);
    PlaceNumberAreas();
}

void ScreenTextEdit::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    // A font or style change alters glyph widths and the frame width, so the fixed size is
    // measured again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitScreen();
}

void ScreenTextEdit::insertFromMimeData(const QMimeData* source)
{
    // The two signals bracket the paste so a listener can treat it as a step of its own;
    // textChanged fires between them.
    emit aboutToInsertFromMimeData();
    QPlainTextEdit::insertFromMimeData(source);
    emit insertedFromMimeData();
}

void ScreenTextEdit::SetFieldRanges(const std::vector<std::pair<int, int>>& ranges)
{
    fieldRanges_ = ranges;
    QList<QTextEdit::ExtraSelection> selections;
    // characterCount includes the closing paragraph separator, so end is the position just past
    // the last character.
    const int end = document()->characterCount() - 1;
    for (const auto& [position, length] : ranges) {
        // Ranges starting at or past the end are skipped and ranges running past it are clipped;
        // with 10 characters, a range (8, 5) colours positions 8 and 9.
        if (position < 0 || position >= end)
            continue;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(position);
        selection.cursor.setPosition(std::min(position + length, end), QTextCursor::KeepAnchor);
        // Extra selections colour the text without changing the document, so textChanged is not
        // emitted.
        selection.format.setForeground(Qt::red);
        selections.append(selection);
    }
    setExtraSelections(selections);
}

void ScreenTextEdit::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    PlaceNumberAreas();
}

void ScreenTextEdit::PlaceNumberAreas()
{
    const QRect view = viewport()->geometry();
    // Each area fills the viewport margin on its side and is as tall as the viewport; QRect::right
    // is the last pixel, hence the + 1 on the right.
    leftNumbers_->setGeometry(view.left() - numberWidth(), view.top(), numberWidth(), view.height());
    rightNumbers_->setGeometry(view.right() + 1, view.top(), numberWidth(), view.height());
}

bool ScreenTextEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && (watched == leftNumbers_ || watched == rightNumbers_)) {
        PaintNumbers(static_cast<QWidget*>(watched));
        // Returning true keeps the area's own paint handling from running after the numbers are
        // drawn.
        return true;
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

qreal ScreenTextEdit::lineBaseline(int line) const
{
    // From the lines of the text as laid out, so the numbers follow the
    // scrolling and any fraction of a pixel in the line height; past the
    // last line of the text, one line height after the other.
    QTextBlock block = document()->begin();
    qreal baseline = 0;
    qreal lineHeight = lineHeight_;
    // Each screen line is one block (no wrapping), so the loop walks blocks from the first and
    // stops at block `line`.
    for (int i = 0; i <= line; ++i) {
        if (block.isValid() && block.layout() && block.layout()->lineCount() > 0) {
            const QTextLine text = block.layout()->lineAt(0);
            // contentOffset takes the scroll position into account, so the numbers move with the
            // text.
            const QRectF geometry = blockBoundingGeometry(block).translated(contentOffset());
            baseline = geometry.top() + text.y() + text.ascent();
            lineHeight = text.height();
            block = block.next();
        } else {
            // Not laid out yet: the first line starts at the top margin.
            baseline = i == 0 ? contentOffset().y() + QFontMetricsF(font()).ascent() : baseline + lineHeight;
            block = QTextBlock();
        }
    }
    return baseline;
}

void ScreenTextEdit::PaintNumbers(QWidget* area)
{
    QPainter painter(area);
    painter.fillRect(area->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    for (int line = 0; line < kLines; ++line) {
        const qreal baseline = lineBaseline(line);
        // Lines lying wholly above or below the area are skipped.
        if (baseline + metrics.descent() < 0 || baseline - metrics.ascent() > area->height())
            continue;
        const QString number = QString::number(line + 1);
        // Centred across the area, on the text line's own baseline, so each number lines up with
        // its row.
        painter.drawText(QPointF((area->width() - metrics.horizontalAdvance(number)) / 2, baseline), number);
    }
}

ScreenEditor::ScreenEditor(Messages& messages, QWidget* parent) : QWidget(parent), messages_(messages)
{
    setObjectName("screenEditor");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    edit_ = new ScreenTextEdit(this);
    // Twenty marks with a plus on every fifth, one mark per column of the screen.
    ruler_ = new QLabel(QStringLiteral("....+....+....+....+"), this);
    ruler_->setObjectName("ruler");
    ruler_->setFont(edit_->font());
    // The ruler's first mark stands over the first column of the text.
    ruler_->setContentsMargins(edit_->numberWidth() + edit_->frameWidth() + kDocumentMargin, 0, 0, 0);
    // The text box keeps its size; the row around it may be wider.
    layout->addWidget(ruler_, 0, Qt::AlignLeft);
    layout->addWidget(edit_, 0, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    insertButton_ = new QPushButton(tr("Insert Variable"), this);
    insertButton_->setObjectName("insertVariable");
    insertButton_->setToolTip(tr("Insert a variable at the cursor position"));
    copyButton_ = new QPushButton(tr("Copy with variable"), this);
    copyButton_->setObjectName("copyWithVariable");
    copyButton_->setToolTip(tr("Copy to clipboard including the variables"));
    for (QPushButton* button : {insertButton_, copyButton_}) {
        // Reachable by Tab only, so a click on a button does not take focus from the text box.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(false);
        // Never narrower than the caption.
        button->setMinimumWidth(button->sizeHint().width());
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(edit_, &QPlainTextEdit::textChanged, this, &ScreenEditor::OnTextChanged);
    connect(insertButton_, &QPushButton::clicked, this, &ScreenEditor::InsertVariable);
    connect(copyButton_, &QPushButton::clicked, this, &ScreenEditor::CopyWithVariable);
}

QString ScreenEditor::EditorText() const
{
    // Raw text keeps Qt's paragraph and line separators, so each kind can become CR LF, the line
    // break of the stored text.
    QString text = edit_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

void ScreenEditor::Load(const std::string& stored)
{
    // With -1 the cursor stays where setPlainText leaves it, at the start.
    ShowText(stored, -1);
}

void ScreenEditor::Clear()
{
    fields_.clear();
    stored_.clear();
}

void ScreenEditor::ColourFields(const std::string& editorText)
{
    std::vector<std::pair<int, int>> ranges;
    for (const ScreenField& field : fields_)
        ranges.emplace_back(DocumentPosition(editorText, field.offset), field.width);
    edit_->SetFieldRanges(ranges);
}

void ScreenEditor::ShowText(const std::string& stored, int cursor)
{
    const ScreenEditorText loaded = ScreenTextForEditor(stored);
    fields_ = loaded.fields;
    stored_ = stored;
    // Saving and restoring the flag lets ShowText run inside another update without ending it
    // early; while the flag is set, the textChanged from setPlainText passes through OnTextChanged
    // unchecked.
    const bool wasUpdating = updating_;
    updating_ = true;
    edit_->setPlainText(fromCp1254(loaded.text));
    if (cursor >= 0) {
        QTextCursor c = edit_->textCursor();
        // Clamped because the text shown again can be shorter than the old cursor position.
        c.setPosition(std::min(cursor, edit_->document()->characterCount() - 1));
        edit_->setTextCursor(c);
    }
    ColourFields(loaded.text);
    updating_ = wasUpdating;
    // This is the point the next refused edit rolls back to.
    accepted_ = EditorText();
}

void ScreenEditor::PlaceCursorAtChange(const QString& before)
{
    const QString after = edit_->toPlainText();
    QTextCursor cursor = edit_->textCursor();
    // The cursor goes to the end of the changed region; from "ABCD" to "AXYCD" the common end is
    // "CD" (2), so the cursor lands at 5 - 2 = 3, just after "XY".
    cursor.setPosition(int(after.size() - ChangeBetween(before, after).suffix));
    edit_->setTextCursor(cursor);
}

void ScreenEditor::Revert()
{
    const QString now = EditorText();
    const std::string old = toCp1254(accepted_);
    // Code page 1254 has one byte per character, so the common prefix length is also a byte offset
    // into `old`, and the cursor returns to where the refused edit began.
    const int cursor = DocumentPosition(old, static_cast<std::size_t>(ChangeBetween(accepted_, now).prefix));
    // The colouring computed for the accepted text is put back once that text is restored.
    const auto ranges = edit_->fieldRanges();
    updating_ = true;
    edit_->setPlainText(accepted_);
    QTextCursor c = edit_->textCursor();
    c.setPosition(std::min(cursor, edit_->document()->characterCount() - 1));
    edit_->setTextCursor(c);
    edit_->SetFieldRanges(ranges);
    updating_ = false;
}

void ScreenEditor::OnTextChanged()
{
    // Text the code itself put into the box is not checked again.
    if (updating_)
        return;
    const QString text = EditorText();
    // Characters the code page cannot hold are listed by name, and the box goes back to its last
    // accepted text.
    if (!FitsCp1254(text)) {
        messages_.ShowError(OutsideCodePageMessage(CodePointNames(CharactersOutsideCp1254(text))));
        Revert();
        return;
    }
    const std::string bytes = toCp1254(text);
    // The new bytes go back to stored form using the field table of the text shown before this
    // edit.
    const std::string stored = ScreenTextFromEditor(bytes, fields_);
    if (const std::optional<std::string> problem = TypedTextProblem(stored)) {
        messages_.ShowError(*problem);
        Revert();
        return;
    }
    stored_ = stored;
    emit Edited(stored, true);

    // The box keeps showing every field in its editor form, numbered from the
    // start, so that the field table always matches what it shows.
    const ScreenEditorText loaded = ScreenTextForEditor(stored);
    const QString raw = edit_->document()->toRawText();
    // The box is rebuilt when the editor form of the new stored text differs from what was typed
    // (for example, fields numbered anew) or when a line separator sits in the box, which
    // EditorText turned into CR LF.
    if (loaded.text != bytes || raw.contains(QChar::LineSeparator)) {
        ShowText(stored, edit_->textCursor().position());
        return;
    }
    // Otherwise the box already shows the editor form, so only the field table and colours are
    // refreshed, and the text and cursor stay untouched.
    fields_ = loaded.fields;
    ColourFields(loaded.text);
    accepted_ = text;
}

void ScreenEditor::InsertVariable()
{
    int variable = 0;
    int length = 0;
    if (!messages_.SelectVariable(kMaxFieldLength, variable, length))
        return;
    // A cancelled dialog, a variable outside kFirstString to kLastFloat or a length below 2
    // changes nothing.
    if (variable < kFirstString || variable > kLastFloat || length < 2)
        return;
    const QTextCursor cursor = edit_->textCursor();
    const int line = cursor.blockNumber();
    // Each screen line is one block, so the block number and the offset in the block are the
    // screen line and column.
    const int column = cursor.positionInBlock();
    const std::string fieldText = VariableFieldText(variable, length);
    const std::string next = InsertIntoScreenText(toCp1254(EditorText()), line, column, fieldText);
    // Converted with the field table from before the insert.
    const std::string stored = ScreenTextFromEditor(next, fields_);
    if (const std::optional<std::string> problem = TypedTextProblem(stored)) {
        messages_.ShowError(*problem);
        return;
    }
    // Edited fires only when the stored text really changes; typing is false, so the insert is a
    // step of its own.
    if (stored != stored_)
        emit Edited(stored, false);
    ShowText(stored, -1);
    // The cursor goes behind the new field.
    const QTextBlock block = edit_->document()->findBlockByNumber(line);
    if (block.isValid()) {
        QTextCursor after = edit_->textCursor();
        // Clamped to the end of the line; at column 15 with length 8 on a 20-character line, 23 is
        // cut to 20.
        after.setPosition(block.position() + std::min(column + length, block.length() - 1));
        edit_->setTextCursor(after);
    }
    edit_->setFocus();
}

void ScreenEditor::CopyWithVariable()
{
    std::string text = stored_;
    // Copies the stored form rather than the box's editor form, cut at its first NUL byte, if it
    // has one.
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    QGuiApplication::clipboard()->setText(fromCp1254(text));
}

} // namespace qvt
