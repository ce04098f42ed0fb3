/*
 * Finds captions that would show cut off, and tools a tool bar cannot hold, by comparing the pixel
 * width (or height) a text needs with the room its widget's geometry and style give it.
 * ClippedCaptions checks the window title, then passes each child widget the window shows to the
 * first Check function whose type matches. Because of that order, check boxes, radio buttons and
 * tool buttons all go to CheckButton. Each Check function measures text through Shown and
 * TextWidth, so mnemonic ampersands take no room, and appends one Report line per finding.
 * ToolsWithoutRoom instead lists tool bar actions that have no shown button.
 */
#include "clipped_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

namespace qvt::test {

namespace {

// For example, "Save && &Exit" becomes "Save \x01 &Exit", then "Save \x01 Exit", then "Save &
// Exit". The \x01 placeholder keeps a doubled ampersand through the removal.
QString Shown(QString text)
{
    // A mnemonic's '&' takes no room; "&&" shows one.
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Measures each line in the widget's own font and gives the widest line. An empty text gives 0.
int TextWidth(const QWidget* widget, const QString& text)
{
    int widest = 0;
    for (const QString& line : Shown(text).split(QLatin1Char('\n')))
        widest = std::max(widest, widget->fontMetrics().horizontalAdvance(line));
    return widest;
}

// Falls back to the class name, so a finding on an unnamed widget still says what it is.
QString Name(const QWidget* widget)
{
    QString name = widget->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(widget->metaObject()->className());
    return name;
}

// The reported text is the shown text, and needed and room are in pixels, as "<name>: <text>
// (<needed> > <room>)".
void Report(std::vector<std::string>& out, const QWidget* widget, const QString& text, int needed, int room)
{
    out.push_back(
        QStringLiteral("%1: %2 (%3 > %4)").arg(Name(widget), Shown(text)).arg(needed).arg(room).toStdString());
}

void CheckLabel(std::vector<std::string>& out, const QLabel* label)
{
    // A label that shows a pixmap, or has no text, has no caption to measure.
    if (label->text().isEmpty() || !label->pixmap().isNull())
        return;
    const int neededHeight = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    // A label too low is reported by height alone, and the return keeps it from a second finding
    // by width.
    if (neededHeight > label->height()) {
        Report(out, label, label->text(), neededHeight, label->height());
        return;
    }
    if (label->wordWrap())
        return;
    // Marked-up text is measured by the label itself, not by its characters.
    if (label->textFormat() == Qt::RichText) {
        if (label->sizeHint().width() > label->width())
            Report(out, label, label->text(), label->sizeHint().width(), label->width());
        return;
    }
    // Room is the contents width less the margin on both sides and the indent; a negative indent
    // counts as 0.
    const int margins = 2 * label->margin() + std::max(0, label->indent());
    const int room = label->contentsRect().width() - margins;
    const int needed = TextWidth(label, label->text());
    if (needed > room)
        Report(out, label, label->text(), needed, room);
}

void CheckButton(std::vector<std::string>& out, const QAbstractButton* button)
{
    if (button->text().isEmpty())
        return;
    const QStyle* style = button->style();
    const int needed = TextWidth(button, button->text());
    // An icon costs its width plus a 4 px gap, and no room when the button has none.
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    int room = 0;
    if (const auto* tool = qobject_cast<const QToolButton*>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        const int frame = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, tool);
        // Only text beside the icon shares the width with it. Text under the icon gets the width
        // less the button margin.
        room = tool->width() - frame - (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon ? icon : 0);
    } else {
        // The rectangle the style draws the caption (and icon) into.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const bool check = qobject_cast<const QCheckBox*>(button) != nullptr;
        const bool radio = qobject_cast<const QRadioButton*>(button) != nullptr;
        const QStyle::SubElement contents = check   ? QStyle::SE_CheckBoxContents
                                            : radio ? QStyle::SE_RadioButtonContents
                                                    : QStyle::SE_PushButtonContents;
        room = style->subElementRect(contents, &option, button).width() - icon;
    }
    // Height is checked only when the width fits, so a button gives at most one finding.
    if (needed > room)
        Report(out, button, button->text(), needed, room);
    else if (button->sizeHint().height() > button->height())
        Report(out, button, button->text(), button->sizeHint().height(), button->height());
}

void CheckCombo(std::vector<std::string>& out, const QComboBox* combo)
{
    if (combo->currentText().isEmpty())
        return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    // The style's edit-field rectangle leaves out the drop-down arrow and the frame.
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    const int needed = TextWidth(combo, combo->currentText());
    if (needed > field.width())
        Report(out, combo, combo->currentText(), needed, field.width());
}

void CheckTabs(std::vector<std::string>& out, const QTabBar* tabs)
{
    for (int i = 0; i < tabs->count(); ++i) {
        const int needed = TextWidth(tabs, tabs->tabText(i));
        // A tab's text sits between the style's tab margins (hspace).
        const int room =
            tabs->tabRect(i).width() - tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs) / 2;
        if (needed > room)
            Report(out, tabs, tabs->tabText(i), needed, room);
    }
}

void CheckHeader(std::vector<std::string>& out, const QHeaderView* header)
{
    // Only a shown horizontal header is checked, and hidden sections are skipped, as nothing of
    // them shows.
    if (header->orientation() != Qt::Horizontal || !header->isVisible())
        return;
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString text = header->model()->headerData(section, Qt::Horizontal).toString();
        const int needed = TextWidth(header, text);
        // The header margin is taken from each side of the section.
        const int room = header->sectionSize(section) - 2 * margin;
        if (needed > room)
            Report(out, header, text, needed, room);
    }
}

void CheckGroup(std::vector<std::string>& out, const QGroupBox* group)
{
    if (group->title().isEmpty())
        return;
    // The box's least width holds its title with the frame around it.
    const int needed = std::max(TextWidth(group, group->title()), group->minimumSizeHint().width());
    if (needed > group->width())
        Report(out, group, group->title(), needed, group->width());
}

void CheckTitle(std::vector<std::string>& out, const QWidget* window)
{
    if (window->windowTitle().isEmpty())
        return;
    QFont bold = QApplication::font();
    bold.setBold(true);
    // For example, a title 120 px wide in bold needs 200 px with the 80 px allowance, so a window
    // 180 px wide is reported. The "title " prefix keeps this finding apart from a widget caption.
    const int needed = QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + kTitleBarAllowance;
    if (needed > window->width())
        Report(out, window, QStringLiteral("title ") + window->windowTitle(), needed, window->width());
}

} // namespace

std::vector<std::string> ClippedCaptions(QWidget* window)
{
    std::vector<std::string> out;
    CheckTitle(out, window);
    // findChildren searches all descendants, and widgets not shown in the window or of zero width
    // are skipped.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->width() <= 0)
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            CheckLabel(out, label);
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            CheckButton(out, button);
        else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            CheckCombo(out, combo);
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
            CheckTabs(out, tabs);
        else if (const auto* header = qobject_cast<const QHeaderView*>(widget))
            CheckHeader(out, header);
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            CheckGroup(out, group);
    }
    return out;
}

std::vector<std::string> ToolsWithoutRoom(QWidget* window)
{
    std::vector<std::string> out;
    for (const QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (!bar->isVisibleTo(window))
            continue;
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QWidget* button = bar->widgetForAction(action);
            // A tool with no button, or whose button is hidden, has been pushed behind the bar's
            // extension arrow. Separators and hidden actions never count.
            if (!button || !button->isVisibleTo(window))
                out.push_back(Name(bar).toStdString() + " has no room for " + Shown(action->text()).toStdString());
        }
    }
    return out;
}

} // namespace qvt::test
