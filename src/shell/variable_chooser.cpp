/*
 * A fixed-size tool dialog lets the user pick one string, integer or float variable by name and
 * optionally give a length. The constructor fills and sorts the name list, places the controls at
 * fixed positions and centres the dialog on its screen. accept checks the choice, maps the name
 * back to a slot number and checks the length, and stores both only when every check passes.
 * Return or Enter in any of the four controls moves focus on instead of confirming.
 */
#include "shell/variable_chooser.h"

#include "core/cp1254.h"
#include "core/messages.h"
#include "shell/value_prompt.h"

#include <QCollator>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace qvt {

TFTusSecim::TFTusSecim(const VariableTable& variables, int maxLength, Messages& messages, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), variables_(variables),
      maxLength_(maxLength), messages_(messages)
{
    setObjectName("TFTusSecim");
    setWindowTitle(tr("Select a variable"));
    setFixedSize(220, 129);

    auto* sourceLabel = new QLabel(tr("Source"), this);
    sourceLabel->setGeometry(8, 6, 204, 16);
    eSource = new QComboBox(this);
    eSource->setObjectName("eSource");
    eSource->setGeometry(8, 22, 204, 24);
    sourceLabel->setBuddy(eSource);

    // The string, integer and float variables, in alphabetical order as a
    // reader of the user's language expects it: "amount" next to "Amount",
    // "Çay" among the C's rather than after "zeta". Of names equal but for
    // case the capitalised one comes first.
    QStringList names;
    // The names come from slots kFirstString through kLastFloat inclusive and are converted from
    // code page bytes, so the collator compares them as text.
    for (int i = kFirstString; i <= kLastFloat; ++i)
        names << fromCp1254(variables[i].name);
    QCollator caseBlind{QLocale()};
    caseBlind.setCaseSensitivity(Qt::CaseInsensitive);
    // Identical names compare equal both ways and keep their slot order. For "Amount" and "amount"
    // the collator ties, and the case-sensitive compare puts 'A' (0x41) before 'a' (0x61).
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int folded = caseBlind.compare(a, b);
        return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    eSource->addItems(names);
    // Nothing is preselected, so OK is refused with kMsgSelectSource until the user picks a name.
    eSource->setCurrentIndex(-1);

    auto* lengthLabel = new QLabel(tr("Length"), this);
    lengthLabel->setGeometry(8, 50, 204, 16);
    eLength = new QLineEdit(this);
    eLength->setObjectName("eLength");
    eLength->setGeometry(8, 66, 204, 24);
    lengthLabel->setBuddy(eLength);

    btnOK = new QPushButton(tr("&OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(55, 98, 75, 25);
    btnVazgec = new QPushButton(tr("&Cancel"), this);
    btnVazgec->setObjectName("btnVazgec");
    btnVazgec->setGeometry(137, 98, 75, 25);
    btnVazgec->setFocusPolicy(Qt::ClickFocus); // not reachable with Tab
    connect(btnOK, &QPushButton::clicked, this, &TFTusSecim::accept);
    connect(btnVazgec, &QPushButton::clicked, this, &TFTusSecim::reject);

    setTabOrder(eSource, eLength);
    setTabOrder(eLength, btnOK);
    for (QWidget* control : {static_cast<QWidget*>(eSource), static_cast<QWidget*>(eLength),
                             static_cast<QWidget*>(btnOK), static_cast<QWidget*>(btnVazgec)})
        control->installEventFilter(this);
    eSource->setFocus();

    const QRect area = screen()->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TFTusSecim::accept()
{
    if (eSource->currentIndex() < 0) {
        messages_.ShowError(kMsgSelectSource);
        return;
    }
    // Lowest index first, so of two variables with the same name the first wins.
    const std::string chosen = toCp1254(eSource->currentText());
    // 0 means no match yet, and the loop stops at the first slot whose bytes equal the chosen
    // name.
    int index = 0;
    for (int i = kFirstString; i <= kLastFloat && index == 0; ++i)
        if (variables_[i].name == chosen)
            index = i;
    if (index == 0) {
        messages_.ShowError(kMsgSelectSource);
        return;
    }

    // An empty field takes maxLength_. Otherwise the trimmed entry must be a whole number from 2
    // to maxLength_: with maxLength_ 16, "1" and "17" are refused and " 8 " gives 8.
    int length = maxLength_;
    if (!eLength->text().isEmpty()) {
        std::optional<int> entered = parseWholeNumber(eLength->text().trimmed());
        if (!entered || *entered < 2 || *entered > maxLength_) {
            messages_.ShowError(kMsgValueOutOfRange);
            return;
        }
        length = *entered;
    }
    // The results are written only here, after both checks pass, so a refused OK leaves earlier
    // values untouched.
    variableIndex_ = index;
    length_ = length;
    QDialog::accept();
}

bool TFTusSecim::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The filter sits on the OK button too, so Enter never confirms the dialog. It only moves
        // focus, as Tab would.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qvt
