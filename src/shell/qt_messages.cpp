/*
 * Shows the core code's questions, messages, prompts and choices in Qt dialogs. Titles and texts
 * are converted from code page 1254, and text answers are converted back. Every box is parented to
 * the window that owner picks. Each Ask method returns false or nullopt when the dialog is not
 * accepted, and leaves its output arguments untouched in that case.
 */
#include "shell/qt_messages.h"

#include "core/cp1254.h"
#include "shell/message_box.h"
#include "shell/value_prompt.h"
#include "shell/variable_chooser.h"

#include <QApplication>
#include <QInputDialog>

namespace qvt {

namespace {

// A box asked for while another modal window is open (a design window, the
// variable chooser) belongs to that window, so it stays on top of it.
QWidget* owner(QWidget* parentWindow)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return parentWindow;
}

int runMessageBox(TFuyari::Kind kind, std::string_view title, std::string_view message, QWidget* parent)
{
    TFuyari box(kind, fromCp1254(title), fromCp1254(message), owner(parent));
    return box.exec();
}

} // namespace

QtMessages::QtMessages(const ProjectState& project, QWidget* parentWindow) : project_(project), parent_(parentWindow) {}

int QtMessages::AskYesNo(std::string_view title, std::string_view message)
{
    // Passes back the dialog's exec result unchanged, so the caller interprets the answer code.
    return runMessageBox(TFuyari::Kind::YesNo, title, message, parent_);
}

int QtMessages::AskYesNoCancel(std::string_view title, std::string_view message)
{
    return runMessageBox(TFuyari::Kind::YesNoCancel, title, message, parent_);
}

void QtMessages::ShowInfo(std::string_view title, std::string_view message)
{
    runMessageBox(TFuyari::Kind::Info, title, message, parent_);
}

void QtMessages::ShowError(std::string_view message)
{
    // Errors use the same information box as ShowInfo, with the fixed title "Error".
    runMessageBox(TFuyari::Kind::Info, "Error", message, parent_);
}

bool QtMessages::AskInteger(int& value, std::string_view title)
{
    // The current value is offered as the default text only when it is positive; zero or a
    // negative value opens an empty box.
    TFParamIntegerSor prompt(TFParamIntegerSor::Mode::Integer, fromCp1254(title),
                             value > 0 ? QString::number(value) : QString(), owner(parent_));
    if (prompt.exec() != QDialog::Accepted)
        return false;
    value = *parseWholeNumber(prompt.value());
    return true;
}

bool QtMessages::AskText(std::string& text, std::string_view title)
{
    TFParamIntegerSor prompt(TFParamIntegerSor::Mode::Text, fromCp1254(title), fromCp1254(text), owner(parent_));
    if (prompt.exec() != QDialog::Accepted)
        return false;
    // The typed text is converted back to code page 1254 before it replaces the caller's string.
    text = toCp1254(prompt.value());
    return true;
}

bool QtMessages::SelectVariable(int maxLength, int& variableIndex, int& length)
{
    // A maximum length below 2 refuses at once without showing the chooser, and the outputs stay
    // unchanged.
    if (maxLength < 2)
        return false;
    TFTusSecim chooser(project_.variables, maxLength, *this, owner(parent_));
    if (chooser.exec() != QDialog::Accepted)
        return false;
    variableIndex = chooser.variableIndex();
    length = chooser.length();
    return true;
}

std::optional<int> QtMessages::AskChoice(std::string_view title, std::string_view message,
                                         const std::vector<std::string>& choices)
{
    QStringList items;
    for (const std::string& choice : choices)
        items << fromCp1254(choice);
    bool ok = false;
    // The list is not editable, so the returned text is always one of the items.
    const QString chosen =
        QInputDialog::getItem(owner(parent_), fromCp1254(title), fromCp1254(message), items, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    // Maps the text back to its position. When two choices have the same text, the index of the
    // first one is returned.
    return int(items.indexOf(chosen));
}

} // namespace qvt
