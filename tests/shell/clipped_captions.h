#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <QToolButton>

#include <string>
#include <vector>

namespace qvt::test {

// The captions of a window that its present size cuts off, one line each
// ("bBarkod: BarCode"): a label, button or group box narrower or lower than
// its text needs, a wrapped label with fewer lines of room than its text has,
// a combo box whose field is narrower than its current text, and a tool bar
// whose buttons do not all fit (the rest hidden behind its extension arrow).
// Only what is shown counts.
inline std::vector<std::string> ClippedCaptions(QWidget* window)
{
    std::vector<std::string> clipped;
    const auto report = [&](const QWidget* w, const QString& text) {
        clipped.push_back(w->objectName().toStdString() + ": " + text.toStdString());
    };
    const auto shown = [&](const QWidget* w) { return w->isVisibleTo(window) && w->window() == window; };

    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!shown(label) || label->text().isEmpty())
            continue;
        const bool tooLow = label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                                              : label->sizeHint().height() > label->height();
        if (tooLow || (!label->wordWrap() && label->sizeHint().width() > label->width()))
            report(label, label->text());
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!shown(button) || button->text().isEmpty())
            continue;
        const QSize need = button->sizeHint();
        if (need.width() > button->width() || need.height() > button->height())
            report(button, button->text());
    }
    for (const QGroupBox* box : window->findChildren<QGroupBox*>()) {
        if (shown(box) && !box->title().isEmpty() && box->minimumSizeHint().width() > box->width())
            report(box, box->title());
    }
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        if (!shown(combo) || combo->currentText().isEmpty())
            continue;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.currentText = combo->currentText();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        if (combo->fontMetrics().horizontalAdvance(combo->currentText()) > field.width())
            report(combo, combo->currentText());
    }
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (!shown(bar))
            continue;
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            const QWidget* button = bar->widgetForAction(action);
            if (!button || !button->isVisibleTo(window))
                clipped.push_back(bar->objectName().toStdString() + " has no room for " + action->text().toStdString());
        }
    }
    return clipped;
}

} // namespace qvt::test
