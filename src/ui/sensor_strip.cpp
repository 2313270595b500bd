/*
 * Lays out a grid of checkable buttons and keeps the text, tooltip and colour of each in step with
 * the name, reading and alarm held for it. SetNames rebuilds Entries and Shown together, so one
 * index means the same sensor in both, in SetReading and in what Chosen is called with. Whatever
 * changes an entry's data then goes through ShowEntry to reach the button.
 */
#include "sensor_strip.h"

#include <QFontMetrics>
#include <QPalette>

namespace {

const QColor Navy(0x00, 0x00, 0x80);  // the panel's
const QColor Red(0xFF, 0x00, 0x00);

}  // namespace

TSensorStrip::TSensorStrip(QWidget* owner) : QWidget(owner) {}

int TSensorStrip::HeightFor(std::size_t count)
{
    // Rounds up to whole rows: 4 sensors give (4 + 2) / 3 = 2 rows and 2 * 24 + 6 = 54 pixels;
    // none give just the margin.
    const int rows = static_cast<int>((count + PerRow - 1) / PerRow);
    return rows * RowHeight + Margin;
}

void TSensorStrip::SetNames(const std::vector<QString>& names)
{
    for (QPushButton* entry : Entries)
        delete entry;
    Entries.clear();
    Shown.assign(names.size(), {});
    // The strip needs its width before the names: 308 pixels, less two gaps of 4, make entries of
    // 100.
    const int width = (this->width() - (PerRow - 1) * 4) / PerRow;
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto* entry = new QPushButton(this);
        entry->setCheckable(true);
        // A click chooses without taking the focus from the buttons.
        entry->setFocusPolicy(Qt::TabFocus);
        const int row = static_cast<int>(i) / PerRow;
        const int column = static_cast<int>(i) % PerRow;
        entry->setGeometry(column * (width + 4), row * RowHeight, width, RowHeight - 2);
        connect(entry, &QPushButton::clicked, this, [this, i] {
            SetChosen(i);
            if (Chosen)
                Chosen(i);
        });
        entry->show();
        Entries.push_back(entry);
        Shown[i].Name = names[i];
        ShowEntry(i);
    }
    setFixedHeight(HeightFor(names.size()));
}

void TSensorStrip::SetReading(std::size_t sensor, const QString& reading, bool alarm)
{
    // An index past the names is ignored, and an unchanged reading costs no redrawing.
    if (sensor >= Shown.size() || (Shown[sensor].Reading == reading && Shown[sensor].Alarm == alarm))
        return;
    Shown[sensor].Reading = reading;
    Shown[sensor].Alarm = alarm;
    ShowEntry(sensor);
}

void TSensorStrip::SetChosen(std::size_t sensor)
{
    // A click on the pressed entry would release it, so every check state is set anew. setChecked
    // emits no clicked, so Chosen is not called from here.
    for (std::size_t i = 0; i < Entries.size(); ++i)
        Entries[i]->setChecked(i == sensor);
}

// A long name gives way to the reading.
void TSensorStrip::ShowEntry(std::size_t sensor)
{
    QPushButton* entry = Entries[sensor];
    const TShown& shown = Shown[sensor];
    const QFontMetrics metrics(entry->font());
    // In an entry 100 wide, a reading of 40 with its space leaves the name 48.
    const int room = entry->width() - 12 - metrics.horizontalAdvance(QStringLiteral(" ") + shown.Reading);
    const QString name = metrics.elidedText(shown.Name, Qt::ElideRight, room > 0 ? room : 0);
    entry->setText(name + QStringLiteral(" ") + shown.Reading);
    entry->setToolTip(shown.Name);
    QPalette colours = entry->palette();
    colours.setColor(QPalette::ButtonText, shown.Alarm ? Red : Navy);
    entry->setPalette(colours);
}
