/*
 * Holds the label design being edited and turns mouse gestures, editor changes and menu actions
 * into edits of it, each recorded on an undo stack as a pair of State snapshots. A gesture begins
 * in MousePress, which stores the state before it in gestureBefore_, continues through MouseDrag
 * and ends in MouseRelease, which records the step; dragging_, resizing_, dragX_, dragY_,
 * dragFrom_ and dragBox_ carry the gesture between these calls. Record compares drawings with
 * selection ignored, so actions that change nothing leave no undo step. Changes emit changed() for
 * the views, and the surface supplies text sizes, hit tests and element boxes in pixels.
 */
#include "label/label_document.h"

#include "core/snapshot_step.h"
#include "label/label_design_file.h"
#include "label/label_text.h"

#include <algorithm>

namespace qvt {

namespace {

bool sameElement(const Tbase& a, const Tbase& b)
{
    if (a.kind() != b.kind() || a.X != b.X || a.Y != b.Y || a.X1 != b.X1 || a.Y1 != b.Y1)
        return false;
    const TLettered* la = lettered(a);
    const TLettered* lb = lettered(b);
    // lb is non-null whenever la is, because the kinds were already found equal; Selected is not
    // compared.
    return !la || (la->FontNo == lb->FontNo && la->Text == lb->Text);
}

// Equal drawings; which element is selected does not count.
bool sameDrawing(const LabelDesign& a, const LabelDesign& b)
{
    if (a.LabelType != b.LabelType || a.Direction != b.Direction || a.BarcodeType != b.BarcodeType
        || a.SurfaceWidth != b.SurfaceWidth || a.SurfaceHeight != b.SurfaceHeight
        || a.Elements.size() != b.Elements.size())
        return false;
    // Order counts: the same elements in another order are a different drawing.
    for (size_t i = 0; i < a.Elements.size(); ++i)
        if (!sameElement(*a.Elements[i], *b.Elements[i]))
            return false;
    return true;
}

// Gives the words used in undo names such as "Place BarCode".
QString kindCaption(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Field: return QStringLiteral("Variable");
    case ElementKind::Text: return QStringLiteral("Text");
    case ElementKind::Line: return QStringLiteral("Line");
    case ElementKind::Barcode: return QStringLiteral("BarCode");
    }
    return {};
}

} // namespace

LabelDocument::LabelDocument(const VariableTable& variables, const FontMetrics& metrics, double pixelsPerMm)
    : variables_(variables), surface_(metrics, pixelsPerMm)
{
    FitSurface(design_);
    // The default sample maps the current name to its default name and then to its initial value,
    // so bars are drawn from the value print mode would print.
    surface_.SetBarcodeSample(
        [this](std::string_view variable) { return InitialValueOf(variables_, DefaultNameOf(variables_, variable)); });
}

void LabelDocument::SetBarcodeSample(LabelSurface::BarcodeSample sample)
{
    surface_.SetBarcodeSample(std::move(sample));
    // Replaces the constructor's sample; changed() makes the views redraw with it.
    emit changed();
}

int LabelDocument::selectedIndex() const
{
    // currentIndex_ may point at an element that is no longer selected (a press on empty surface
    // clears the flags but keeps the index), so both the range and the Selected flag are checked.
    if (currentIndex_ < 0 || currentIndex_ >= int(design_.Elements.size()))
        return -1;
    return design_.Elements[size_t(currentIndex_)]->Selected ? currentIndex_ : -1;
}

const Tbase* LabelDocument::selectedElement() const
{
    const int i = selectedIndex();
    return i < 0 ? nullptr : design_.Elements[size_t(i)].get();
}

void LabelDocument::FitSurface(LabelDesign& design) const
{
    // An unknown size or direction leaves the surface size as it was.
    if (auto size = surfaceSizeOf(design.LabelType, design.Direction, surface_.pixelsPerMm())) {
        design.SurfaceWidth = size->first;
        design.SurfaceHeight = size->second;
    }
}

// Clears the undo stack, so loading a new design cannot be undone; any gesture in progress is
// dropped, and no element is selected although currentIndex_ is 0.
void LabelDocument::Reset(LabelDesign design)
{
    gestureBefore_.reset();
    dragging_ = false;
    resizing_ = Corner::None;
    for (auto& e : design.Elements)
        e->Selected = false;
    FitSurface(design);
    design_ = std::move(design);
    currentIndex_ = 0;
    undoStack_.clear();
    emit changed();
}

bool LabelDocument::LoadLabelText(std::string_view labelText, Messages& messages)
{
    LabelDesign design;
    // The design is replaced even when loading fails, with whatever the loader filled in.
    const bool ok = qvt::LoadLabelText(labelText, design, variables_, messages);
    Reset(std::move(design));
    return ok;
}

std::string LabelDocument::LabelText() const
{
    return BuildLabelText(design_, variables_);
}

void LabelDocument::Restore(const State& state)
{
    gestureBefore_.reset();
    dragging_ = false;
    resizing_ = Corner::None;
    // A copy, so the snapshot held by the undo step stays intact for a later redo.
    design_ = state.design;
    currentIndex_ = state.currentIndex;
    emit changed();
}

void LabelDocument::Record(const QString& name, State before, int mergeKey)
{
    // A press that only selects, or an edit that puts back the same values, leaves no step.
    if (sameDrawing(before.design, design_))
        return;
    undoStack_.push(new SnapshotStep<State>(
        name, std::move(before), Snapshot(), [this](const State& state) { Restore(state); }, mergeKey));
}

// An out-of-range index, such as -1 from a missed hit test, deselects everything and keeps
// currentIndex_ unchanged.
void LabelDocument::Select(int index)
{
    for (auto& e : design_.Elements)
        e->Selected = false;
    if (index >= 0 && index < int(design_.Elements.size())) {
        design_.Elements[size_t(index)]->Selected = true;
        currentIndex_ = index;
    }
}

LabelDocument::Corner LabelDocument::ResizeHandleAt(int x, int y) const
{
    const Tbase* e = selectedElement();
    // Only lines and barcodes have handles; fields and text take their size from font and text.
    if (!e || e->kind() == ElementKind::Field || e->kind() == ElementKind::Text)
        return Corner::None;
    const PixelRect box = surface_.BoxOf(design_, *e);
    // The squares drawn just outside the corners, and the corner pixel itself.
    const auto near = [&](int cornerX, int cornerY, int towardsX, int towardsY) {
        const int left = std::min(cornerX, cornerX + towardsX * kHandleSize);
        const int right = std::max(cornerX, cornerX + towardsX * kHandleSize);
        const int top = std::min(cornerY, cornerY + towardsY * kHandleSize);
        const int bottom = std::max(cornerY, cornerY + towardsY * kHandleSize);
        return left <= x && x <= right && top <= y && y <= bottom;
    };
    // Corners are tried in this order and the first match wins, which decides which corner a very
    // small box gives; each square reaches kHandleSize pixels outward from its corner pixel.
    if (near(box.left, box.top, -1, -1))
        return Corner::TopLeft;
    if (near(box.right, box.top, 1, -1))
        return Corner::TopRight;
    // A barcode has handles only at the top, since only the top of its bars (Y1) can move.
    if (e->kind() == ElementKind::Barcode)
        return Corner::None;
    if (near(box.left, box.bottom, -1, 1))
        return Corner::BottomLeft;
    if (near(box.right, box.bottom, 1, 1))
        return Corner::BottomRight;
    return Corner::None;
}

LabelDocument::Press LabelDocument::MousePress(Tool tool, int x, int y, const Placement& placement)
{
    State before = Snapshot();
    QString name;
    resizing_ = Corner::None;
    if (tool == Tool::Select) {
        // A handle under the pointer catches the press before any hit test, so resizing wins over
        // selecting another element there.
        if (const Corner corner = ResizeHandleAt(x, y); corner != Corner::None) {
            const Tbase& e = *selectedElement();
            resizing_ = corner;
            dragging_ = true;
            dragX_ = x;
            dragY_ = y;
            dragFrom_[0] = e.X;
            dragFrom_[1] = e.Y;
            dragFrom_[2] = e.X1;
            dragFrom_[3] = e.Y1;
            gestureBefore_ = std::move(before);
            gestureName_ = QStringLiteral("Resize");
            return Press::Caught;
        }
    }
    if (tool != Tool::Select) {
        const int used = design_.VariableSlots();
        // A barcode needs two slots, so it is refused once more than 28 are used; a field once all
        // 30 are.
        if ((tool == Tool::Field && used >= kMaxVariableSlots)
            || (tool == Tool::Barcode && used > kMaxVariableSlots - 2))
            return Press::SlotLimit;
        if (int(design_.Elements.size()) >= kMaxLabelElements)
            return Press::ElementLimit;
        const int font = placement.fontNo;
        switch (tool) {
        case Tool::Field:
            // The press point becomes the lower-left corner; the box reaches up by the text height
            // and right by the text width, and a barcode adds 40 pixels of bars above its caption.
            addElement(design_, ElementKind::Field, x, y, x + surface_.TextWidth(font, placement.variable),
                       y - surface_.TextHeight(font), placement.variable, font);
            break;
        case Tool::Text:
            addElement(design_, ElementKind::Text, x, y, x + surface_.TextWidth(font, placement.text),
                       y - surface_.TextHeight(font), placement.text, font);
            break;
        case Tool::Line: addElement(design_, ElementKind::Line, x, y, x + 10, y - 10); break;
        case Tool::Barcode:
            addElement(design_, ElementKind::Barcode, x, y, x + surface_.TextWidth(font, placement.variable),
                       y - surface_.TextHeight(font) - 40, placement.variable, font);
            break;
        case Tool::Select: break;
        }
        name = QStringLiteral("Place ") + kindCaption(design_.Elements.back()->kind());
    }

    // The hit test runs on the design with any new element already in it, so a placement can
    // continue as a drag and both end up as one undo step named "Place ...".
    const int hit = surface_.HitTest(design_, x, y);
    Select(hit);
    dragging_ = hit >= 0;
    if (dragging_) {
        const Tbase& e = *design_.Elements[size_t(hit)];
        dragX_ = x;
        dragY_ = y;
        dragFrom_[0] = e.X;
        dragFrom_[1] = e.Y;
        dragFrom_[2] = e.X1;
        dragFrom_[3] = e.Y1;
        dragBox_ = surface_.BoxOf(design_, e);
    }
    // Set even on a miss; MouseRelease then records nothing, as the drawing has not changed.
    gestureBefore_ = std::move(before);
    gestureName_ = name.isEmpty() ? QStringLiteral("Move") : name;
    emit changed();
    return dragging_ ? Press::Caught : Press::Missed;
}

namespace {

// `value` within [low, high]; a range turned inside out (an element already
// smaller or further out than the rule allows) leaves it where it is.
int within(int value, int low, int high)
{
    // Example: within(5, 0, 3) gives 3, while within(5, 4, 2) gives 5 untouched.
    return low <= high ? std::clamp(value, low, high) : value;
}

} // namespace

void LabelDocument::Resize(Tbase& e, int dx, int dy)
{
    // Offsets apply to dragFrom_, the box at press time, so successive drag events do not add up.
    const int width = design_.SurfaceWidth;
    const int height = design_.SurfaceHeight;
    const bool left = resizing_ == Corner::TopLeft || resizing_ == Corner::BottomLeft;
    const bool top = resizing_ == Corner::TopLeft || resizing_ == Corner::TopRight;
    if (e.kind() == ElementKind::Barcode) {
        // Only the bars grow or shrink; they keep at least one pixel between
        // the top of the surface and the caption.
        const int captionTop = e.Y - surface_.TextHeight(lettered(e)->FontNo);
        // Example: Y 200 with a text height of 20 puts the caption top at 180, so Y1 is held
        // within 0 to 179.
        e.Y1 = within(dragFrom_[3] + dy, 0, captionTop - 1);
        return;
    }
    // A line keeps at least one pixel each way and stays on the surface.
    if (left)
        e.X = within(dragFrom_[0] + dx, 0, e.X1 - 1);
    else
        e.X1 = within(dragFrom_[2] + dx, e.X + 1, width);
    // X is settled before Y, and each bound uses the other edge's current value, so the box never
    // turns inside out.
    if (top)
        e.Y1 = within(dragFrom_[3] + dy, 0, e.Y - 1);
    else
        e.Y = within(dragFrom_[1] + dy, e.Y1 + 1, height);
}

void LabelDocument::MouseDrag(int x, int y)
{
    // Ignores moves after release and moves with no gesture started.
    if (!dragging_ || !gestureBefore_ || currentIndex_ >= int(design_.Elements.size()))
        return;
    Tbase& e = *design_.Elements[size_t(currentIndex_)];
    const int oldBox[4] = {e.X, e.Y, e.X1, e.Y1};
    if (resizing_ != Corner::None) {
        Resize(e, x - dragX_, y - dragY_);
    } else {
        // The element stays on the surface: its box does not pass the top or
        // left edge, and its anchor (what the X and Y boxes show) not the
        // right or bottom one. One that already lay beyond is not pulled in.
        const int dx =
            within(x - dragX_, std::min(0, -dragBox_.left), std::max(0, design_.SurfaceWidth - dragFrom_[0]));
        const int dy =
            within(y - dragY_, std::min(0, -dragBox_.top), std::max(0, design_.SurfaceHeight - dragFrom_[1]));
        e.X = dragFrom_[0] + dx;
        e.Y = dragFrom_[1] + dy;
        e.X1 = dragFrom_[2] + dx;
        e.Y1 = dragFrom_[3] + dy;
    }
    // No signal when clamping left the box where it was.
    if (e.X == oldBox[0] && e.Y == oldBox[1] && e.X1 == oldBox[2] && e.Y1 == oldBox[3])
        return;
    emit changed();
}

void LabelDocument::MouseRelease()
{
    dragging_ = false;
    resizing_ = Corner::None;
    if (!gestureBefore_)
        return;
    State before = std::move(*gestureBefore_);
    gestureBefore_.reset();
    // Records the whole gesture under the name chosen at press time.
    Record(gestureName_, std::move(before));
}

LabelDocument::EditorValues LabelDocument::EditorValuesOf(const Tbase& element) const
{
    EditorValues v;
    v.x = element.X;
    v.y = element.Y;
    // The X1 and Y1 editors show width and height, not corner coordinates.
    v.x1 = element.X1 - element.X;
    v.y1 = element.Y - element.Y1;
    if (const TLettered* l = lettered(element)) {
        v.fontNo = l->FontNo;
        if (element.kind() == ElementKind::Text)
            v.text = l->Text;
        else
            v.variable = l->Text;
        if (element.kind() == ElementKind::Barcode)
            v.y1 = element.Y - surface_.TextHeight(l->FontNo) - element.Y1;
    }
    return v;
}

void LabelDocument::EditProperty(Editor source, const EditorValues& v)
{
    const int index = selectedIndex();
    if (index < 0)
        return;
    State before = Snapshot();
    Tbase& e = *design_.Elements[size_t(index)];
    // Moves the element to the editors' X and Y without changing its size.
    auto move = [&] {
        // Shifts X1 and Y1 by the same amount as X and Y before X and Y change, keeping width and
        // height.
        e.X1 = e.X1 - e.X + v.x;
        e.Y1 = e.Y1 - e.Y + v.y;
        e.X = v.x;
        e.Y = v.y;
    };
    const int width = [&] {
        const TLettered* l = lettered(e);
        if (!l)
            return 0;
        // An editor value without a variable falls back to the element's current one for the
        // width.
        const std::string& text = e.kind() == ElementKind::Text ? v.text : v.variable.value_or(l->Text);
        return surface_.TextWidth(v.fontNo, text);
    }();
    const int height = surface_.TextHeight(v.fontNo);

    switch (e.kind()) {
    case ElementKind::Field:
    case ElementKind::Text: {
        TLettered& l = *lettered(e);
        if (e.kind() == ElementKind::Text)
            l.Text = v.text;
        else if (v.variable)
            l.Text = *v.variable;
        // A field's or text's box is always recomputed from text and font, so its size follows
        // them.
        e.X1 = v.x + width;
        e.Y1 = v.y - height;
        e.X = v.x;
        e.Y = v.y;
        l.FontNo = v.fontNo;
        break;
    }
    case ElementKind::Line:
        if (source == Editor::X1 || source == Editor::Y1) {
            e.X1 = e.X + v.x1;
            e.Y1 = e.Y - v.y1;
        } else {
            move();
        }
        break;
    case ElementKind::Barcode: {
        TLettered& l = *lettered(e);
        if (v.variable)
            l.Text = *v.variable;
        // These editors change width or bar height; the bars' top is measured from the caption top
        // at the current Y, not the edited one. The X and Y editors only move the barcode.
        if (source == Editor::Y1 || source == Editor::Font || source == Editor::Variable) {
            e.X1 = v.x + width;
            e.Y1 = e.Y - height - v.y1;
        } else {
            move();
        }
        l.FontNo = v.fontNo;
        break;
    }
    }
    emit changed();
    // Indexed by int(source), so the list must follow the Editor enumerator values in order.
    static const char* const names[] = {"X", "Y", "X1", "Y1", "Font", "Variable", "Text"};
    // Key per editor and element: the Font editor (4) on element 7 gives 4 × 101 + 7 = 411; with
    // fewer than 101 elements no two pairs collide.
    Record(QStringLiteral("Edit %1").arg(QLatin1String(names[int(source)])), std::move(before),
           int(source) * (kMaxLabelElements + 1) + index);
}

void LabelDocument::SetLabelProperties(const std::string& labelType, const std::string& direction,
                                       const std::string& barcodeType)
{
    State before = Snapshot();
    // Each property not in its list is ignored on its own, and the others still apply.
    if (isLabelType(labelType))
        design_.LabelType = labelType;
    if (isDirection(direction))
        design_.Direction = direction;
    if (isBarcodeType(barcodeType))
        design_.BarcodeType = barcodeType;
    // The surface follows the new size and direction, for example swapping width and height for
    // "Vertical"; elements are not moved.
    FitSurface(design_);
    if (sameDrawing(before.design, design_))
        return;
    emit changed();
    Record(QStringLiteral("Label Property"), std::move(before));
}

bool LabelDocument::DeleteSelected()
{
    const int index = selectedIndex();
    if (index < 0)
        return false;
    State before = Snapshot();
    design_.Elements.erase(design_.Elements.begin() + index);
    // The selection passes to the previous element: deleting index 3 selects 2, deleting index 0
    // selects the new first element.
    if (currentIndex_ > 0)
        --currentIndex_;
    if (design_.Elements.empty())
        currentIndex_ = 0;
    else
        Select(currentIndex_);
    emit changed();
    Record(QStringLiteral("Delete"), std::move(before));
    return true;
}

void LabelDocument::Clear()
{
    State before = Snapshot();
    design_.clearElements();
    currentIndex_ = 0;
    dragging_ = false;
    emit changed();
    // Recorded, so undo brings the elements back.
    Record(QStringLiteral("Clear"), std::move(before));
}

bool LabelDocument::Import(const std::string& path, Messages& messages)
{
    State before = Snapshot();
    gestureBefore_.reset();
    dragging_ = false;
    resizing_ = Corner::None;
    design_.clearElements();
    currentIndex_ = 0;
    // The design was emptied first, so a failed import leaves an empty or partial design; it is
    // still recorded and undo returns to the state before.
    const bool ok = ImportDesign(design_, path, variables_, messages);
    for (auto& e : design_.Elements)
        e->Selected = false;
    // The surface is sized from the imported label properties, since the import does not read the
    // stored width and height.
    FitSurface(design_);
    emit changed();
    Record(QStringLiteral("Import"), std::move(before));
    return ok;
}

} // namespace qvt
