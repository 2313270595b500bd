/*
 * Keeps a combo box's list in step with the ports present and completes what is typed into it. The
 * list has two parts: the first DesignedItems entries stay, and RefreshPorts rebuilds the rest
 * from the lister each time the popup opens. Completion takes two steps: the event filter sees the
 * key first and notes whether it types a character, then textEdited brings Complete, which uses
 * that note up.
 */
#include "port_box.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>

TPortBox::TPortBox(QWidget* owner) : QComboBox(owner)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);  // Qt's completer would keep the typed letters' case
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TPortBox::Complete);
}

void TPortBox::ListPortsWith(TPortLister lister)
{
    ListPorts = std::move(lister);
    DesignedItems = count();
    RefreshPorts();
}

void TPortBox::RefreshPorts()
{
    if (!ListPorts)
        return;
    const QString text = currentText();
    // Removing from the end leaves the designed items and their indexes alone.
    while (count() > DesignedItems)
        removeItem(count() - 1);
    // A designed name may have carried the details of a port that is now gone.
    for (int i = 0; i < DesignedItems; ++i)
        setItemData(i, QVariant(), Qt::ToolTipRole);
    for (const TPortInfo& port : ListPorts()) {
        const QString name = QString::fromLocal8Bit(port.Name);
        // A port named like an entry already listed adds no second one; it only lends that entry
        // its details.
        int index = findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0) {
            addItem(name);
            index = count() - 1;
        }
        if (!port.Details.empty())
            setItemData(index, QString::fromLocal8Bit(port.Details), Qt::ToolTipRole);
    }
    const int current = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (current >= 0)
        setCurrentIndex(current);
    // Comes last because removing items and selecting one can change the edit text; this also
    // keeps a typed name that is in no entry.
    setEditText(text);
}

void TPortBox::showPopup()
{
    RefreshPorts();
    // The box keeps its designed width; the list is as wide as its longest entry.
    view()->setMinimumWidth(std::max(width(), ListWidth()));
    QComboBox::showPopup();
}

int TPortBox::ListWidth() const
{
    const QFontMetrics metrics(view()->font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    const int scrollBar = count() > maxVisibleItems() ? view()->verticalScrollBar()->sizeHint().width() : 0;
    const int margins = 4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2 * view()->frameWidth() + 8;
    return widest + scrollBar + margins;
}

// Only a typed character completes; deleting never brings the text back.
bool TPortBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        CompleteNextEdit = !text.isEmpty() && text.at(0).isPrint();
    }
    return QComboBox::eventFilter(watched, event);
}

void TPortBox::Complete(const QString& typed)
{
    QLineEdit* edit = lineEdit();
    // The flag is cleared whatever the outcome, so one key press completes at most once. With the
    // cursor in mid-text nothing is completed.
    if (!std::exchange(CompleteNextEdit, false) || typed.isEmpty() || edit->cursorPosition() != typed.size())
        return;
    for (int i = 0; i < count(); ++i) {
        const QString item = itemText(i);
        if (item.startsWith(typed, Qt::CaseInsensitive)) {
            edit->setText(item);
            // Typing "co" with an item "COM3" shows "COM3" with "M3" selected, so the next
            // character replaces the guess. setText does not emit textEdited, so this does not
            // call itself.
            edit->setSelection(static_cast<int>(typed.size()), static_cast<int>(item.size() - typed.size()));
            return;
        }
    }
}
