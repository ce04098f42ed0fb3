/*
 * Shows the fields of one item of a machine document as rows of boxes and lists, and turns each
 * user edit into an undoable step of that document. ShowItem or a document change fills the rows
 * through Fill, which shows only the rows that PanelRows lists for the item's kind and stores the
 * item's record in shownRecord_. Each edit handler returns while filling_ is set, reads its box,
 * compares the value with the item, and calls Edit only when they differ. Edit sets storing_ so
 * that the document's own change signal does not refill the panel. session_ and each box's
 * "acceptedText" property are shared by all handlers: the first groups typing into one undo step
 * per showing, and the second is what Revert and TakeLineBreaks compare the box against.
 */
#include "shell/property_panel.h"

#include "core/cp1254.h"
#include "core/messages.h"
#include "editor/item_texts.h"
#include "editor/machine_document.h"
#include "editor/machine_picture.h"
#include "editor/property_rows.h"
#include "model/item_kinds.h"
#include "model/item_record.h"
#include "shell/screen_editor.h"
#include "shell/shared_undo.h"
#include "shell/text_change.h"

#include <QCheckBox>
#include <QClipboard>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace qvt {

namespace {

using enum PanelRow;

// Fixed width of the two-character boxes in the Input Length and Input Pos rows.
constexpr int kSmallBoxWidth = 26;

// These five rows hold variable lists. Fill names the variables they point at, and the same five
// rows are connected to OnVariablePicked.
bool IsVariableRow(PanelRow row)
{
    return row == Target || row == Source || row == Source2 || row == Start || row == End;
}

} // namespace

// The rows must exist before the signal is connected. OnDocumentChanged does nothing until a Fill
// has set filled_.
PropertyPanel::PropertyPanel(MachineDocument& document, Messages& messages, QWidget* parent)
    : QWidget(parent), document_(document), messages_(messages)
{
    BuildRows();
    connect(&document_, &MachineDocument::contentChanged, this, &PropertyPanel::OnDocumentChanged);
}

// A maxLength of zero or less leaves the box with QLineEdit's own limit. For example,
// "stateNumber" is capped at 3 characters while the constant boxes are not capped.
QLineEdit* PropertyPanel::NewLineEdit(const char* name, int maxLength)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    return box;
}

// Entries of rows_ are created here by operator[]. Every row except an uncaptioned Screen gets a
// caption label, even an empty one, so the screen editor takes the full width. Only one of list
// and text is set, by the box's type; a check box, the screen editor or no box leaves both null.
// Rows start hidden, and Fill shows the ones the item's kind uses.
PropertyPanel::Row& PropertyPanel::AddRow(PanelRow row, const QString& caption, QWidget* box)
{
    Row& r = rows_[row];
    r.widget = new QWidget(this);
    auto* layout = new QHBoxLayout(r.widget);
    layout->setContentsMargins(3, 1, 2, 1);
    layout->setSpacing(4);
    if (!caption.isEmpty() || row != Screen) {
        r.caption = new QLabel(caption, r.widget);
        layout->addWidget(r.caption);
    }
    if (box) {
        box->setParent(r.widget);
        layout->addWidget(box, 1);
    }
    r.list = qobject_cast<QComboBox*>(box);
    r.text = qobject_cast<QLineEdit*>(box);
    r.widget->hide();
    return r;
}

void PropertyPanel::BuildRows()
{
    // The panel's small type keeps its rows within its narrow column.
    QFont small = font();
    // Set before any child is made, so every row inherits the 11-pixel font.
    small.setPixelSize(11);
    setFont(small);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    title_ = new QLabel(QStringLiteral("Properties"), this);
    title_->setObjectName("title");
    title_->setAlignment(Qt::AlignCenter);
    title_->setFrameShape(QFrame::Panel);
    title_->setFrameShadow(QFrame::Raised);
    title_->setMinimumHeight(20);
    layout->addWidget(title_);

    // Lists are not editable, so a value can only be one of their entries.
    auto list = [this](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setEditable(false);
        box->setMaxVisibleItems(20);
        return box;
    };

    // A state number is at most three characters long.
    AddRow(StateNumber, "State #", NewLineEdit("stateNumber", 3));
    AddRow(Target, "Target", list("target"));
    QComboBox* operation = list("operation");
    // The operation list is filled once, and an entry's index is the operation number: Fill
    // selects entry op and OnOperationPicked stores the index.
    for (std::string_view name : kOperationNames)
        operation->addItem(QString::fromLatin1(name.data(), qsizetype(name.size())));
    AddRow(Operation, "Operation", operation);
    AddRow(Source, "Source", list("source"));
    AddRow(Source2, "Source 2", list("source2"));
    AddRow(Start, "Start", list("start"));
    AddRow(ConsStart, "Cons.Start", NewLineEdit("consStart", 0));
    AddRow(End, "End", list("end"));
    AddRow(ConsEnd, "Cons.End", NewLineEdit("consEnd", 0));
    AddRow(ConstInteger, "Const.Integer", NewLineEdit("constInteger", 0));
    AddRow(ConstString, "Const.String", NewLineEdit("constString", 0));
    AddRow(Position, "Position", NewLineEdit("position", 0));
    QComboBox* inputType = list("inputType");
    // As with operations, an entry's index is the input type that Fill and OnInputTypeEdited use.
    for (std::string_view name : kInputTypeNames)
        inputType->addItem(QString::fromLatin1(name.data(), qsizetype(name.size())));
    AddRow(InputType, "Input Type", inputType);

    // The length row has no box of its own. The length and decimals boxes follow its caption, and
    // a stretch keeps them at the left.
    Row& length = AddRow(InputLength, "Input Length", nullptr);
    lengthBoxes_[0] = NewLineEdit("inputLength", 2);
    lengthBoxes_[1] = NewLineEdit("inputDecimals", 2);
    for (QLineEdit* box : lengthBoxes_) {
        box->setFixedWidth(kSmallBoxWidth);
        box->setParent(length.widget);
        length.widget->layout()->addWidget(box);
    }
    static_cast<QHBoxLayout*>(length.widget->layout())->addStretch(1);

    // Three small labelled boxes for the row, the column and the field length. Their order in
    // positionBoxes_ is the which index that Fill passes to IntField.
    Row& position = AddRow(InputPos, "Input Pos.", nullptr);
    position.widget->layout()->setSpacing(2);
    const char* names[] = {"inputRow", "inputColumn", "inputFieldLength"};
    const char* captions[] = {"Row", "Col", "Len"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QString::fromLatin1(captions[i]), position.widget);
        positionBoxes_[i] = NewLineEdit(names[i], 2);
        positionBoxes_[i]->setFixedWidth(kSmallBoxWidth);
        positionBoxes_[i]->setParent(position.widget);
        position.widget->layout()->addWidget(label);
        position.widget->layout()->addWidget(positionBoxes_[i]);
    }
    static_cast<QHBoxLayout*>(position.widget->layout())->addStretch(1);

    initBox_ = new QCheckBox(QStringLiteral("Show Target value as init"), this);
    initBox_->setObjectName("inputInit");
    QFont smaller = font();
    smaller.setPixelSize(10);
    initBox_->setFont(smaller);
    // The check box's caption is the longest text of the panel: the row gives
    // it all the room it has.
    AddRow(InputInit, "Input Init.", initBox_).widget->layout()->setSpacing(1);

    // Without a caption, AddRow gives the screen editor its row alone.
    screen_ = new ScreenEditor(messages_, this);
    AddRow(Screen, QString(), screen_);

    // The captions line up at the width of the widest, Wdt's own names
    // included, so that none is cut.
    int captionWidth = 0;
    // Each label is measured in its own font. The names that Fill later sets for Wdt are measured
    // in the panel's font, because no label holds them yet.
    for (const auto& [row, r] : rows_)
        if (r.caption)
            captionWidth = std::max(captionWidth, r.caption->fontMetrics().horizontalAdvance(r.caption->text()));
    for (const char* wdtCaption : {"Flag", "Initial Time", "Increment"})
        captionWidth = std::max(captionWidth, fontMetrics().horizontalAdvance(QString::fromLatin1(wdtCaption)));
    // Each row widget is named by its enum number, for example "row3".
    for (auto& [row, r] : rows_) {
        if (r.caption)
            r.caption->setFixedWidth(captionWidth + 2);
        r.widget->setObjectName(QStringLiteral("row%1").arg(static_cast<int>(row)));
        layout->addWidget(r.widget);
    }
    layout->addStretch(1);

    // User edits only: the fill sets the boxes without these signals.
    for (PanelRow row : {Target, Source, Source2, Start, End})
        connect(rows_[row].list, &QComboBox::activated, this, [this, row] { OnVariablePicked(row); });
    // An operation pick is a step of its own (merge key -1).
    connect(operation, &QComboBox::activated, this, &PropertyPanel::OnOperationPicked);
    for (PanelRow row : {StateNumber, ConsStart, ConsEnd, Position})
        connect(rows_[row].text, &QLineEdit::textEdited, this, [this, row] { OnWholeNumberEdited(row); });
    connect(rows_[ConstInteger].text, &QLineEdit::textEdited, this, &PropertyPanel::OnConstIntegerEdited);
    connect(rows_[ConstString].text, &QLineEdit::textEdited, this, &PropertyPanel::OnConstStringEdited);
    // The type list and both length boxes share one handler, because type, length and decimals
    // together make up one input format.
    connect(inputType, &QComboBox::activated, this, &PropertyPanel::OnInputTypeEdited);
    for (QLineEdit* box : lengthBoxes_)
        connect(box, &QLineEdit::textEdited, this, &PropertyPanel::OnInputTypeEdited);
    for (QLineEdit* box : positionBoxes_)
        connect(box, &QLineEdit::textEdited, this, &PropertyPanel::OnInputPositionEdited);
    // The init check box shares the position handler, because that edit writes row, column, length
    // and init together.
    connect(initBox_, &QCheckBox::clicked, this, &PropertyPanel::OnInputPositionEdited);
    connect(screen_, &ScreenEditor::Edited, this, &PropertyPanel::OnScreenEdited);
    // A paste is a step of its own, between the typing before and after it.
    connect(screen_->textEdit(), &ScreenTextEdit::aboutToInsertFromMimeData, this, [this] { ++session_; });
    connect(screen_->textEdit(), &ScreenTextEdit::insertedFromMimeData, this, [this] { ++session_; });
    // The window's one history: the boxes' own undo would bring back texts
    // behind the document's back.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        ShareUndoHistory(box, document_.undoStack());
    ShareUndoHistory(screen_->textEdit(), document_.undoStack());
}

// All four lookups return null for a row that was never added.
QWidget* PropertyPanel::rowWidget(PanelRow row) const
{
    const auto it = rows_.find(row);
    return it == rows_.end() ? nullptr : it->second.widget;
}

QLabel* PropertyPanel::caption(PanelRow row) const
{
    const auto it = rows_.find(row);
    return it == rows_.end() ? nullptr : it->second.caption;
}

QComboBox* PropertyPanel::listBox(PanelRow row) const
{
    const auto it = rows_.find(row);
    return it == rows_.end() ? nullptr : it->second.list;
}

QLineEdit* PropertyPanel::textBox(PanelRow row) const
{
    const auto it = rows_.find(row);
    return it == rows_.end() ? nullptr : it->second.text;
}

const std::vector<ScreenField>& PropertyPanel::screenFields() const
{
    return screen_->fields();
}

// Ids below 1 mean no item. The item is looked up on every call, so no pointer to it is kept
// across a change to the document.
TitcItem* PropertyPanel::Item() const
{
    return shownItemId_ < 1 ? nullptr : document_.items().ItemById(shownItemId_);
}

// The first field of the item shown in `row`. Null when no item is shown or its kind has no field
// in that row.
const ItemField* PropertyPanel::FieldFor(PanelRow row) const
{
    const TitcItem* item = Item();
    if (!item)
        return nullptr;
    for (const ItemField& field : ItemFields(*item))
        if (field.row == row)
            return &field;
    return nullptr;
}

// `which` picks the n-th whole-number field of the row. With which = 2 in InputPos, the first two
// matches count it down to 0 and the third is returned. A row without that field throws
// logic_error.
std::int32_t& PropertyPanel::IntField(TitcItem& item, PanelRow row, int which) const
{
    for (const ItemField& field : ItemFields(item))
        if (field.row == row && which-- == 0)
            return *std::get<std::int32_t*>(FieldOf(item, field));
    throw std::logic_error("the item has no whole-number field in this row");
}

// Editing and cursor keys that no box used are accepted here, so they go no further up to the
// parent widgets. Every other key takes QWidget's default path.
void PropertyPanel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: event->accept(); return;
    default: QWidget::keyPressEvent(event);
    }
}

// ---------------------------------------------------------------------------
// Showing an item

void PropertyPanel::ShowItem(std::int32_t id)
{
    // An id below 1 shows the empty panel. The same item with an unchanged record is not refilled,
    // which keeps the caret and any box text not yet accepted.
    const TitcItem* item = id < 1 ? nullptr : document_.items().ItemById(id);
    const std::string record = item ? item->WriteRecord() : std::string();
    if (filled_ && id == shownItemId_ && record == shownRecord_)
        return;
    shownItemId_ = id;
    Fill();
}

// storing_ skips the change that the panel's own Edit makes, since the boxes already show it.
// filling_ skips changes raised while Fill runs.
void PropertyPanel::OnDocumentChanged()
{
    // An undo or redo changed the item under the panel: show it as it is now.
    if (!filled_ || storing_ || filling_)
        return;
    const TitcItem* item = Item();
    const std::string record = item ? item->WriteRecord() : std::string();
    // Nothing to redo when the item's record is what the panel last showed.
    if (record == shownRecord_)
        return;
    // Filling hides the rows for a moment, which takes the focus from the
    // box it is in; an undo by key leaves the user where they were, with the
    // screen editor's cursor where its text changed.
    QWidget* focus = QApplication::focusWidget();
    const bool focusHere = focus && isAncestorOf(focus);
    // Taken before the refill, so the screen editor can find where its text changed.
    const QString screenBefore = screen_->textEdit()->toPlainText();
    Fill();
    // Focus comes back only if its box is still visible, because the refill may have hidden that
    // row.
    if (focusHere && focus->isVisibleTo(this))
        focus->setFocus(Qt::OtherFocusReason);
    if (rows_[Screen].widget->isVisibleTo(this))
        screen_->PlaceCursorAtChange(screenBefore);
}

void PropertyPanel::Fill()
{
    // The new session_ gives this showing new merge keys, so typing now never joins a step made
    // before the refill.
    filling_ = true;
    filled_ = true;
    ++session_;
    // Every row is hidden first, then only the rows the kind lists are shown again.
    for (auto& [row, r] : rows_)
        r.widget->hide();
    TitcItem* item = Item();
    // With no item, the boxes keep their old texts but stay hidden, and the empty record makes the
    // next ShowItem of a real item fill.
    if (!item) {
        title_->setText(QStringLiteral("Properties"));
        screen_->Clear();
        shownRecord_.clear();
        filling_ = false;
        return;
    }
    title_->setText(QStringLiteral("Properties (%1)").arg(shownItemId_));

    // PanelRows gives the kind's rows in order, with the caption and fields of each.
    const std::int32_t kind = item->KindNumber();
    const std::vector<PanelRowOf> rows = PanelRows(kind);
    // Wdt names its three variable rows itself; the others keep these.
    rows_[Target].caption->setText(QStringLiteral("Target"));
    rows_[Source].caption->setText(QStringLiteral("Source"));
    rows_[Source2].caption->setText(QStringLiteral("Source 2"));
    // A variable the item names must have a name to be shown in its list.
    std::vector<int> named;
    for (const PanelRowOf& r : rows) {
        if (!IsVariableRow(r.row))
            continue;
        const std::int32_t value = IntField(*item, r.row);
        const std::vector<int> offered = VariableChoices(kind, r.row);
        if (std::find(offered.begin(), offered.end(), value) != offered.end())
            named.push_back(value);
    }
    document_.NameUnnamedVariables(named);
    // The item is read again after the naming, which edits the document, instead of keeping the
    // pointer across it.
    item = Item();

    for (const PanelRowOf& r : rows) {
        Row& row = rows_[r.row];
        // These captions override the defaults reset above, so a Wdt caption never carries over to
        // another kind.
        if (row.caption)
            row.caption->setText(QString::fromLatin1(r.caption.data(), qsizetype(r.caption.size())));
        row.widget->show();
        switch (r.row) {
        case Target:
        case Source:
        case Source2:
        case Start:
        case End: FillVariableList(r.row, IntField(*item, r.row)); break;
        case Operation: {
            const std::int32_t op = IntField(*item, Operation);
            // An operation number outside the list shows no selection.
            row.list->setCurrentIndex(op >= 0 && op < row.list->count() ? op : -1);
            break;
        }
        case StateNumber:
        case ConsStart:
        case ConsEnd:
        case Position: row.text->setText(QString::number(IntField(*item, r.row))); break;
        // WriteToFlash keeps its constant as a whole number. Other kinds keep a double, shown
        // through FormatConstant.
        case ConstInteger:
            if (kind == KindWriteToFlash)
                row.text->setText(QString::number(IntField(*item, r.row)));
            else
                row.text->setText(fromCp1254(FormatConstant(*std::get<double*>(FieldOf(*item, *r.fields.front())))));
            break;
        case ConstString:
            row.text->setText(fromCp1254(*std::get<std::string*>(FieldOf(*item, *r.fields.front()))));
            break;
        case InputType: {
            // The cast treats the item as TItcInputMenu, so the InputType row must be one that
            // PanelRows lists only for that kind.
            const auto& input = static_cast<const TItcInputMenu&>(*item);
            const InputTypeView view = ViewInputType(input.inputFormat, input.inputSize);
            row.list->setCurrentIndex(view.type);
            lengthBoxes_[0]->setText(QString::number(view.length));
            lengthBoxes_[1]->setText(QString::number(view.decimals));
            lengthBoxes_[1]->setEnabled(view.decimalsEnabled);
            break;
        }
        case InputPos:
            for (int i = 0; i < 3; ++i)
                positionBoxes_[i]->setText(QString::number(IntField(*item, InputPos, i)));
            break;
        case InputInit: initBox_->setChecked(*std::get<bool*>(FieldOf(*item, *r.fields.front()))); break;
        case Screen: screen_->Load(*std::get<std::string*>(FieldOf(*item, *r.fields.front()))); break;
        default: break;
        }
    }
    // Process and NumCmp show their constant only while the source is the constant.
    if (kind == KindProcess || kind == KindNumCmp)
        rows_[ConstInteger].widget->setVisible(rows_[Source].list->currentData().toInt() == 0
                                               && rows_[Source].list->currentIndex() >= 0);

    // Every box's text as filled becomes its accepted text. This is the base that Revert and
    // TakeLineBreaks compare against.
    for (auto& [row, r] : rows_)
        if (r.text)
            Accept(r.text);
    for (QLineEdit* box : lengthBoxes_)
        Accept(box);
    for (QLineEdit* box : positionBoxes_)
        Accept(box);
    // Remembered so that ShowItem and OnDocumentChanged can tell whether the item has changed
    // since.
    shownRecord_ = item->WriteRecord();
    filling_ = false;
}

void PropertyPanel::FillVariableList(PanelRow row, std::int32_t value)
{
    // The list is rebuilt on each fill, because the variables it offers depend on the kind and the
    // row. Each entry's data is the variable index.
    QComboBox* box = rows_[row].list;
    box->clear();
    const TitcItem* item = Item();
    for (const VariableChoice& choice :
         SortedVariableChoices(document_.project().variables, VariableChoices(item->KindNumber(), row)))
        box->addItem(fromCp1254(choice.name), choice.index);
    // findData gives -1 for a value the list does not offer, which leaves the list without a
    // selection.
    box->setCurrentIndex(box->findData(value));
}

// ---------------------------------------------------------------------------
// Editing

void PropertyPanel::Edit(PanelRow row, int box, const std::function<void(TitcItem&)>& edit)
{
    // There is nothing to edit when no item is shown.
    if (!Item())
        return;
    const PanelRowOf* r = nullptr;
    const std::vector<PanelRowOf> rows = PanelRows(Item()->KindNumber());
    r = FindPanelRow(rows, row);
    // The undo step is named after the row's caption, for example "Edit Target", or just "Edit"
    // for a row the kind does not list.
    const QString name =
        r ? QStringLiteral("Edit %1").arg(QString::fromLatin1(r->caption.data(), qsizetype(r->caption.size())))
          : QStringLiteral("Edit");
    // Typing in one box during one showing of the item is one step.
    const int mergeKey = box < 0 ? -1 : (((session_ & 0xFFFFF) * 32 + static_cast<int>(row)) * 4 + box);
    // Picks use merge key -1, so each is a step of its own. Typing gets ((session & 0xFFFFF) * 32
    // + row) * 4 + box; for session 3, row 5 and box 0 that is 404, shared by all typing in that
    // box until the next refill or paste. While storing_ is set, the edit's change signal does not
    // refill the panel.
    storing_ = true;
    document_.EditItem(shownItemId_, name, mergeKey, edit);
    storing_ = false;
    const TitcItem* item = Item();
    // Kept equal to the item after the edit, so OnDocumentChanged refills only for changes the
    // panel did not make.
    shownRecord_ = item ? item->WriteRecord() : std::string();
}

// The text last taken into the item or put there by Fill; empty for a box that has never been
// accepted.
QString PropertyPanel::accepted(QLineEdit* box) const
{
    return box->property("acceptedText").toString();
}

void PropertyPanel::Accept(QLineEdit* box)
{
    box->setProperty("acceptedText", box->text());
}

// Puts back the accepted text and places the caret where the rejected change began. With accepted
// "12" and typed "1x2", the caret goes to position 1.
void PropertyPanel::Revert(QLineEdit* box)
{
    const QString old = accepted(box);
    const qsizetype cursor = ChangeBetween(old, box->text()).prefix;
    box->setText(old);
    box->setCursorPosition(int(cursor));
}

// Example: accepted "ab" and a paste of "X\nY" between the two letters gives "aX\nYb". Prefix 1
// and suffix 1 leave "X\nY" as the inserted part, which is cut to "X", so the box reads "aXb" with
// the caret at 2.
void PropertyPanel::TakeLineBreaks(QLineEdit* box)
{
    const QString text = box->text();
    auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    if (std::none_of(text.begin(), text.end(), isBreak))
        return;
    // Of what was typed or pasted, keep what comes before its first line
    // break, as a one-line box does; the rest of the box stays.
    const QString old = accepted(box);
    const auto [prefix, suffix] = ChangeBetween(old, text);
    QString inserted = text.mid(prefix, text.size() - prefix - suffix);
    const auto cut = std::find_if(inserted.begin(), inserted.end(), isBreak);
    inserted.truncate(cut - inserted.begin());
    QString result = text.left(prefix) + inserted + text.right(suffix);
    // Any break outside the inserted part is dropped as well, so the box never holds one.
    result.remove(QLatin1Char('\r'));
    result.remove(QLatin1Char('\n'));
    box->setText(result);
    box->setCursorPosition(int(prefix + inserted.size()));
}

void PropertyPanel::OnVariablePicked(PanelRow row)
{
    TitcItem* item = Item();
    if (filling_ || !item)
        return;
    QComboBox* box = rows_[row].list;
    // No selection stores 0, the same value as the constant choice.
    const std::int32_t value = box->currentIndex() < 0 ? 0 : box->currentData().toInt();
    if (value != IntField(*item, row))
        Edit(row, -1, [this, row, value](TitcItem& it) { IntField(it, row) = value; });
    // Runs even when the value is unchanged, so the constant rows always follow the list.
    UpdateConstantRows(row);
}

// A list entry whose data is 0 is the constant. Only the rows of the kinds named here follow their
// list; every other row keeps the visibility Fill gave it.
void PropertyPanel::UpdateConstantRows(PanelRow changed)
{
    const TitcItem* item = Item();
    if (!item)
        return;
    const std::int32_t kind = item->KindNumber();
    QComboBox* box = rows_[changed].list;
    const bool constant = box->currentIndex() >= 0 && box->currentData().toInt() == 0;
    if ((kind == KindProcess || kind == KindNumCmp) && changed == Source)
        rows_[ConstInteger].widget->setVisible(constant);
    if (kind == KindStrCopy || kind == KindStrCat) {
        if (changed == Source)
            rows_[ConstString].widget->setVisible(constant);
        else if (changed == Start)
            rows_[ConsStart].widget->setVisible(constant);
        else if (changed == End)
            rows_[ConsEnd].widget->setVisible(constant);
    }
}

void PropertyPanel::OnOperationPicked()
{
    TitcItem* item = Item();
    if (filling_ || !item)
        return;
    // No selection stores operation 0.
    const std::int32_t value = std::max(0, rows_[Operation].list->currentIndex());
    if (value != IntField(*item, Operation))
        Edit(Operation, -1, [this, value](TitcItem& it) { IntField(it, Operation) = value; });
}

void PropertyPanel::OnWholeNumberEdited(PanelRow row)
{
    TitcItem* item = Item();
    if (filling_ || !item)
        return;
    QLineEdit* box = rows_[row].text;
    TakeLineBreaks(box);
    const std::string text = toCp1254(box->text());
    // A state number is read by ReadStateNumber; the other rows are read by ReadWholeNumber.
    const std::int32_t value = row == StateNumber ? ReadStateNumber(text) : ReadWholeNumber(text);
    if (value != IntField(*item, row))
        Edit(row, 0, [this, row, value](TitcItem& it) { IntField(it, row) = value; });
    // The text is accepted even when the value has not changed, so a later Revert goes back to it.
    Accept(box);
}

void PropertyPanel::OnConstIntegerEdited()
{
    TitcItem* item = Item();
    if (filling_ || !item)
        return;
    // WriteToFlash keeps a whole number here, so its box takes the whole-number path.
    if (item->KindNumber() == KindWriteToFlash) {
        OnWholeNumberEdited(ConstInteger);
        return;
    }
    QLineEdit* box = rows_[ConstInteger].text;
    TakeLineBreaks(box);
    const ConstantReading reading = ReadConstant(toCp1254(box->text()));
    // A constant that does not fit shows an error and brings back the text as it was before the
    // keystroke.
    if (!reading.fits) {
        messages_.ShowError(kConstantTooLarge);
        Revert(box);
        return;
    }
    const ItemField* field = FieldFor(ConstInteger);
    // The values are compared in thousandths. A reading of 1500 thousandths is stored as 1.5, and
    // no step is made when the item already holds that amount.
    if (ThousandthsOf(*std::get<double*>(FieldOf(*item, *field))) != reading.thousandths) {
        const double value = reading.thousandths / 1000.0;
        Edit(ConstInteger, 0, [field, value](TitcItem& it) { *std::get<double*>(FieldOf(it, *field)) = value; });
    }
    Accept(box);
}

void PropertyPanel::OnConstStringEdited()
{
    TitcItem* item = Item();
    if (filling_ || !item)
        return;
    QLineEdit* box = rows_[ConstString].text;
    TakeLineBreaks(box);
    const QString text = box->text();
    // There are two checks: every character must exist in code page 1254, and then the bytes must
    // pass TypedTextProblem. Either failure shows its error and reverts the box.
    if (!FitsCp1254(text)) {
        messages_.ShowError(OutsideCodePageMessage(CodePointNames(CharactersOutsideCp1254(text))));
        Revert(box);
        return;
    }
    const std::string bytes = toCp1254(text);
    if (const std::optional<std::string> problem = TypedTextProblem(bytes)) {
        messages_.ShowError(*problem);
        Revert(box);
        return;
    }
    const ItemField* field = FieldFor(ConstString);
    if (*std::get<std::string*>(FieldOf(*item, *field)) != bytes)
        Edit(ConstString, 0, [field, bytes](TitcItem& it) { *std::get<std::string*>(FieldOf(it, *field)) = bytes; });
    Accept(box);
}

// Returns false, after an error, for text that is not a number; the box keeps that text
// unaccepted. A number beyond the limit shows `message`, and both the box and value become 0, but
// it still counts as read.
bool PropertyPanel::ReadInputBox(QLineEdit* box, const std::function<bool(int)>& tooLarge, std::string_view message,
                                 int& value)
{
    TakeLineBreaks(box);
    const std::string text = toCp1254(box->text());
    const std::optional<std::int32_t> n = ReadInputNumber(text);
    if (!n) {
        messages_.ShowError(InvalidIntegerMessage(text));
        return false;
    }
    value = *n;
    if (tooLarge(value)) {
        messages_.ShowError(message);
        box->setText(QStringLiteral("0"));
        value = 0;
    }
    Accept(box);
    return true;
}

void PropertyPanel::OnInputTypeEdited()
{
    TitcItem* item = Item();
    if (filling_ || !item || item->KindNumber() != KindInput)
        return;
    // The sender gives the merge slot: 0 or 1 for the length boxes and -1 for the type list, whose
    // picks are steps of their own.
    const int box = sender() == lengthBoxes_[0] ? 0 : sender() == lengthBoxes_[1] ? 1 : -1;
    auto beyond = [](int n) { return n > kMaxInputLength; };
    int decimals = 0;
    int length = 0;
    // Decimals are read before length, and a bad decimals box stops the edit before the length box
    // is read.
    if (!ReadInputBox(lengthBoxes_[1], beyond, kLengthTooLarge, decimals))
        return;
    if (!ReadInputBox(lengthBoxes_[0], beyond, kLengthTooLarge, length))
        return;
    const int type = rows_[InputType].list->currentIndex();
    const InputFormat format = ComposeInputFormat(type, length, decimals);
    // The decimals box is enabled only for the types IsRealInputType allows.
    lengthBoxes_[1]->setEnabled(IsRealInputType(type));

    auto& input = static_cast<TItcInputMenu&>(*item);
    // The variable of the Target box goes with them; a target its list does
    // not offer stays as it is.
    QComboBox* targetBox = rows_[Target].list;
    const std::int32_t target = targetBox->currentIndex() >= 0 ? targetBox->currentData().toInt() : input.target;
    // No step when format, size and target all match the item.
    if (format.format == input.inputFormat && format.size == input.inputSize && target == input.target)
        return;
    Edit(InputType, box, [format, target](TitcItem& it) {
        auto& in = static_cast<TItcInputMenu&>(it);
        in.inputFormat = format.format;
        in.inputSize = format.size;
        in.target = target;
    });
}

void PropertyPanel::OnInputPositionEdited()
{
    TitcItem* item = Item();
    if (filling_ || !item || item->KindNumber() != KindInput)
        return;
    // The init check box is not one of the three boxes, so its click keeps -1 and names the step
    // after InputInit.
    int box = -1;
    for (int i = 0; i < 3; ++i)
        if (sender() == positionBoxes_[i])
            box = i;
    int row = 0;
    int column = 0;
    int length = 0;
    if (!ReadInputBox(
            positionBoxes_[0], [](int n) { return n > kMaxInputRow; }, kRowTooLarge, row))
        return;
    if (!ReadInputBox(
            positionBoxes_[1], [](int n) { return n > kMaxInputColumn; }, kColumnTooLarge, column))
        return;
    // The length limit depends on the column, so the column must be read first.
    if (!ReadInputBox(
            positionBoxes_[2], [column](int n) { return column + n > kScreenWidth; }, kLengthBeyondLine, length))
        return;
    const bool init = initBox_->isChecked();
    const auto& input = static_cast<const TItcInputMenu&>(*item);
    // No step when all four values already match the item.
    if (row == input.inputRow && column == input.inputColumn && length == input.maxLength && init == input.showInitial)
        return;
    Edit(box < 0 ? InputInit : InputPos, box, [row, column, length, init](TitcItem& it) {
        auto& in = static_cast<TItcInputMenu&>(it);
        in.inputRow = row;
        in.inputColumn = column;
        in.maxLength = length;
        in.showInitial = init;
    });
}

void PropertyPanel::OnScreenEdited(const std::string& stored, bool typing)
{
    TitcItem* item = Item();
    const ItemField* field = FieldFor(Screen);
    if (filling_ || !item || !field)
        return;
    // Typing merges into the screen row's step for this showing. Any other change, such as a
    // paste, is a step of its own.
    if (*std::get<std::string*>(FieldOf(*item, *field)) != stored)
        Edit(Screen, typing ? 0 : -1,
             [field, stored](TitcItem& it) { *std::get<std::string*>(FieldOf(it, *field)) = stored; });
}

} // namespace qvt
