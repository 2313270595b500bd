/*
 * Lists the inputs of a port in a table, lets them be ticked and named, and hands the choice back.
 * The constructor fills Rows from the sensors already chosen and keeps the table and Save
 * disabled; ShowFound merges in what the bus answered, sorts, and enables both. Row r of the table
 * always stands for Rows[r], so a change to Rows is followed by ShowInputs, which makes the cells,
 * and then Retranslate, which writes into them. Ticks and typed names live only in the cells,
 * where Problem and Result read them.
 */
#include "sensors_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

constexpr int TickColumn = 0;
constexpr int NameColumn = 1;

std::string TrimmedName(const QTableWidgetItem* item)
{
    // Blanks around a name are dropped, so a name of blanks alone counts as none; a cell without
    // an item reads the same way.
    return item ? item->text().trimmed().toStdString() : std::string();
}

}  // namespace

// The body works on the member Chosen, since the parameter has been moved from by then. It keeps
// the sensors as they were at opening and is not updated by ticking.
TSensorsDialog::TSensorsDialog(const QString& port, std::vector<TSensorPick> chosen, QWidget* owner)
    : QDialog(owner), StateLbl(new QLabel(this)), Inputs(new QTableWidget(0, 2, this)),
      SaveBtn(new QPushButton(this)), CancelBtn(new QPushButton(this)), Port(port), Chosen(std::move(chosen))
{
    // Nothing chosen is the one sensor at 0x68 channel 1.
    if (Chosen.empty())
        Chosen.push_back({TSensorId::FirstAddress, 1, {}});
    StateLbl->setWordWrap(true);
    Inputs->verticalHeader()->hide();
    Inputs->horizontalHeader()->setStretchLastSection(true);
    Inputs->setSelectionMode(QAbstractItemView::SingleSelection);
    Inputs->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    SaveBtn->setDefault(true);
    SaveBtn->setEnabled(false);  // until the bus has answered
    Inputs->setEnabled(false);
    // Save goes through SaveClick rather than straight to accept, so that the names are checked
    // before the dialog closes.
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StateLbl);
    layout->addWidget(Inputs, 1);
    layout->addLayout(buttons);
    for (const TSensorPick& pick : Chosen)
        Rows.push_back({pick.Address, pick.Channel, false});
    // The cells must exist before Retranslate, which writes through Inputs->item without testing
    // for null.
    ShowInputs();
    Retranslate();
    resize(460, 380);
}

void TSensorsDialog::ShowFound(const std::vector<TLinkThread::TFoundConverter>& found, const QString& failure)
{
    Failure = failure;
    // A converter found outweighs a failure text; only with none found does the text decide
    // between an empty bus and a board that could not be read.
    State = !found.empty() ? TState::Found : failure.isEmpty() ? TState::NoneFound : TState::Failed;
    for (const TLinkThread::TFoundConverter& converter : found) {
        for (std::int32_t channel = 1; channel <= converter.Channels; ++channel) {
            // An input already listed is only marked as found, so none appears twice: with 0x68
            // channel 2 chosen and a converter of four channels at 0x68, three rows are added and
            // the list has four.
            const auto known = std::find_if(Rows.begin(), Rows.end(), [&](const TInput& row) {
                return row.Address == converter.Address && row.Channel == channel;
            });
            if (known != Rows.end())
                known->Found = true;
            else
                Rows.push_back({converter.Address, channel, true});
        }
    }
    // Sorted by address, then channel, which is also the order Result returns. It has to come
    // before ShowInputs, as the table takes its rows by position.
    std::sort(Rows.begin(), Rows.end(), [](const TInput& a, const TInput& b) {
        return a.Address != b.Address ? a.Address < b.Address : a.Channel < b.Channel;
    });
    ShowInputs();
    Retranslate();
    Inputs->setEnabled(true);
    SaveBtn->setEnabled(true);
    Inputs->setFocus();
}

// The ticks and names come from what was chosen when the dialog opened;
// the rows found since are unticked and unnamed.
void TSensorsDialog::ShowInputs()
{
    Inputs->setRowCount(static_cast<int>(Rows.size()));
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const TInput& row = Rows[r];
        // Matched by address and channel, not by position, because Rows may have grown and been
        // sorted while Chosen kept its order.
        const auto chosen = std::find_if(Chosen.begin(), Chosen.end(), [&](const TSensorPick& pick) {
            return pick.Address == row.Address && pick.Channel == row.Channel;
        });
        auto* tick = new QTableWidgetItem;
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(chosen != Chosen.end() ? Qt::Checked : Qt::Unchecked);
        // The table owns its items, and setItem deletes the one it replaces, so filling the table
        // a second time leaks nothing.
        Inputs->setItem(static_cast<int>(r), TickColumn, tick);
        auto* name = new QTableWidgetItem(chosen != Chosen.end() ? QString::fromStdString(chosen->Name) : QString());
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsSelectable);
        Inputs->setItem(static_cast<int>(r), NameColumn, name);
    }
}

void TSensorsDialog::Retranslate()
{
    setWindowTitle(tr("センサー - %1").arg(Port));
    SaveBtn->setText(tr("保存(&S)"));
    CancelBtn->setText(tr("キャンセル"));
    Inputs->setHorizontalHeaderLabels({tr("入力"), tr("名前")});
    // Only labels and tooltips are rewritten here, so a change of language leaves the ticks and
    // the names typed as they are.
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const TInput& row = Rows[r];
        // The prefix stays outside toUpper to keep its x small: address 104 reads 0x68.
        const QString address = QStringLiteral("0x") + QString::number(row.Address, 16).toUpper();
        QString text = tr("%1 チャンネル %2").arg(address).arg(row.Channel);
        // While the search runs no row has been marked yet, so silence means nothing. Afterwards a
        // chosen input whose converter did not answer stays in the list, marked, and can still be
        // kept.
        if (!row.Found && State != TState::Looking)
            text += tr("（応答なし）");
        Inputs->item(static_cast<int>(r), TickColumn)->setText(text);
        Inputs->item(static_cast<int>(r), NameColumn)->setToolTip(
            tr("空けると %1 と呼びます").arg(QString::fromStdString(DefaultSensorName(row.Address, row.Channel))));
    }
    // Sized after the labels are written, as their length depends on the language and on the mark
    // for no answer.
    Inputs->resizeColumnToContents(TickColumn);
    const QString hint = tr("配線した入力にチェックを入れ、名前を付けてください（英字、数字、- と _ で 32 文字まで）。");
    switch (State) {
    case TState::Looking:
        StateLbl->setText(tr("%1 のバスで変換器を探しています…").arg(Port));
        return;
    case TState::Found:
        StateLbl->setText(tr("バスで見つかった変換器とそのチャンネルです。") + QLatin1Char('\n') + hint);
        return;
    case TState::NoneFound:
        StateLbl->setText(tr("バスに変換器が見つかりません。") + QLatin1Char('\n') + hint);
        return;
    case TState::Failed:
        StateLbl->setText(tr("ボードを読めないので、変換器を探せません。") + QLatin1Char('\n') + Failure);
        return;
    }
}

void TSensorsDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(event);
}

int TSensorsDialog::RowOf(std::int32_t address, std::int32_t channel) const
{
    // The index in Rows is the table's row too, but sorting in ShowFound can move an input, so a
    // row number should not be held across that call.
    for (std::size_t r = 0; r < Rows.size(); ++r)
        if (Rows[r].Address == address && Rows[r].Channel == channel)
            return static_cast<int>(r);
    return -1;
}

std::vector<TSensorPick> TSensorsDialog::Result() const
{
    std::vector<TSensorPick> picks;
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const int row = static_cast<int>(r);
        if (Inputs->item(row, TickColumn)->checkState() == Qt::Checked)
            picks.push_back({Rows[r].Address, Rows[r].Channel, TrimmedName(Inputs->item(row, NameColumn))});
    }
    // The reverse of the constructor's default: the first input alone and unnamed goes back as an
    // empty list. Given a name, or ticked along with another input, it is returned as a pick.
    if (picks.size() == 1 && picks[0] == TSensorPick{TSensorId::FirstAddress, 1, {}})
        picks.clear();
    return picks;
}

// Checks the ticked rows from the top and stops at the first problem; what is typed beside an
// unticked input does not matter.
QString TSensorsDialog::Problem() const
{
    std::set<std::string> names;
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const int row = static_cast<int>(r);
        if (Inputs->item(row, TickColumn)->checkState() != Qt::Checked)
            continue;
        const std::string typed = TrimmedName(Inputs->item(row, NameColumn));
        // An empty name passes, as the default name stands in for it below.
        if (!typed.empty() && !ValidSensorName(typed))
            return tr("「%1」はセンサーの名前にできません。英字、数字、- と _ で 32 文字までの名前にしてください。")
                .arg(QString::fromStdString(typed));
        // Default names take part in the comparison, so typing the default name of another ticked,
        // unnamed input is refused as a duplicate.
        const std::string name = typed.empty() ? DefaultSensorName(Rows[r].Address, Rows[r].Channel) : typed;
        if (!names.insert(name).second)
            return tr("「%1」という名前が二つあります。センサーごとに違う名前を付けてください。")
                .arg(QString::fromStdString(name));
    }
    return {};
}

void TSensorsDialog::SaveClick()
{
    const QString problem = Problem();
    if (problem.isEmpty()) {
        accept();
        return;
    }
    // The dialog stays open with its entries intact, so the name can be corrected and saved again.
    if (Refuse)
        Refuse(problem);
}
