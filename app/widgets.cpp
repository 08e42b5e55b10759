/*
 * Implements the window's small controls: a group box that places its own radio buttons in columns
 * and checks them itself, an arrow pair that steps a clamped number into an edit, a combo box with
 * case-insensitive sorted inserts and a drop-down signal, and the fixed light palette. TRadioGroup
 * turns auto-exclusion off, so itemIndex_ and the checked states agree only through setItems,
 * setItemIndex and onButtonClicked. arrange runs again after each change of items, columns or
 * size.
 */
#include "widgets.h"

#include <QScopedValueRollback>

#include <QResizeEvent>

namespace vorkal {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {}

void TRadioGroup::setItems(const QStringList& items) {
    // A kept selection survives a new list while its index still exists: index 2 stays with three
    // items and becomes -1 with two. No clicked signal is sent here. The old buttons are deleted,
    // so pointers taken from button() earlier no longer hold.
    const int keep = itemIndex_;
    for (QRadioButton* b : buttons_) delete b;
    buttons_.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        // With auto-exclusion off, a click on the checked button would uncheck it; onButtonClicked
        // checks it again and unchecks the rest.
        b->setAutoExclusive(false);
        b->setFont(font());
        connect(b, &QRadioButton::clicked, this, [this, i] { onButtonClicked(i); });
        // Children added to a widget already shown stay hidden until shown themselves.
        b->show();
        buttons_.push_back(b);
    }
    itemIndex_ = (keep >= 0 && keep < items.size()) ? keep : -1;
    for (int i = 0; i < count(); ++i) buttons_[size_t(i)]->setChecked(i == itemIndex_);
    arrange();
}

QStringList TRadioGroup::items() const {
    QStringList list;
    for (QRadioButton* b : buttons_) list << b->text();
    return list;
}

void TRadioGroup::setColumns(int columns) {
    columns_ = std::max(1, columns);
    arrange();
}

void TRadioGroup::setItemIndex(int index) {
    // Anything out of range clears the selection. Each index of 0 or more emits clicked, even an
    // unchanged one, with clickedByUser() false.
    if (index < -1 || index >= count()) index = -1;
    itemIndex_ = index;
    for (int i = 0; i < count(); ++i) buttons_[size_t(i)]->setChecked(i == index);
    if (index >= 0) emit clicked();
}

void TRadioGroup::onButtonClicked(int i) {
    itemIndex_ = i;
    for (int k = 0; k < count(); ++k) buttons_[size_t(k)]->setChecked(k == i);
    // The flag is true only for the duration of this emission and is restored after it.
    const QScopedValueRollback byUser(clickedByUser_, true);
    emit clicked();
}

void TRadioGroup::resizeEvent(QResizeEvent* e) {
    QGroupBox::resizeEvent(e);
    arrange();
}

// Entries share the space below the caption evenly, column by column.
void TRadioGroup::arrange() {
    if (buttons_.empty()) return;
    // Buttons fill column by column: five items in two columns give three rows, with items 0 to 2
    // in the first column and 3 and 4 in the second.
    const int rows = (count() + columns_ - 1) / columns_;
    const int top = 14, left = 8, bottom = 3;
    const int colWidth = (width() - left - 2) / columns_;
    // The fixed offsets leave room for the caption. Each button is at most 17 pixels tall: a
    // height of 65 with three rows gives (65 - 17) / 3 = 16.
    const int rowHeight = std::max(1, (height() - top - bottom) / rows);
    for (int i = 0; i < count(); ++i) {
        const int col = i / rows, row = i % rows;
        buttons_[size_t(i)]->setGeometry(left + col * colWidth, top + row * rowHeight, colWidth,
                                         std::min(rowHeight, 17));
    }
}

TUpDown::TUpDown(QLineEdit* associate, QWidget* parent)
    : QWidget(parent), associate_(associate), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setFocusPolicy(Qt::NoFocus);
    down_->setFocusPolicy(Qt::NoFocus);
    connect(up_, &QToolButton::clicked, this, [this] { click(Direction::Up); });
    connect(down_, &QToolButton::clicked, this, [this] { click(Direction::Down); });
}

void TUpDown::setRange(int min, int max) {
    min_ = min;
    max_ = std::max(min, max);
    // A max below min becomes min. The position is clamped, and the edit rewritten, only when it
    // falls outside the new range; no click is sent.
    if (position_ < min_ || position_ > max_) setPosition(position_);
}

void TUpDown::setPosition(int position) {
    position_ = std::clamp(position, min_, max_);
    if (associate_) associate_->setText(QString::number(position_));
}

void TUpDown::click(Direction d) {
    // At a bound the position stays, yet clicked is still emitted with the unchanged value.
    setPosition(position_ + (d == Direction::Up ? 1 : -1));
    emit clicked(position_);
}

void TUpDown::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    // An odd height gives the extra pixel to the down arrow.
    down_->setGeometry(0, half, width(), height() - half);
}

void TComboBox::addSorted(const QString& text) {
    if (!sorted) {
        addItem(text);
        return;
    }
    int i = 0;
    while (i < count() && QString::compare(itemText(i), text, Qt::CaseInsensitive) <= 0) ++i;
    insertItem(i, text);
}

void TComboBox::showPopup() {
    // Emitted before the list opens, so connected handlers run before the entries are shown.
    emit dropDown();
    QComboBox::showPopup();
}

QPalette LightPalette() {
    const QColor face(0xF0, 0xF0, 0xF0);
    QPalette p;
    const struct {
        QPalette::ColorRole role;
        QColor colour;
    } roles[] = {
        {QPalette::Window, face},
        {QPalette::WindowText, Qt::black},
        {QPalette::Base, Qt::white},
        {QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7)},
        {QPalette::Text, Qt::black},
        {QPalette::Button, face},
        {QPalette::ButtonText, Qt::black},
        {QPalette::BrightText, Qt::white},
        {QPalette::Light, Qt::white},
        {QPalette::Midlight, QColor(0xE3, 0xE3, 0xE3)},
        {QPalette::Mid, QColor(0xA0, 0xA0, 0xA0)},
        {QPalette::Dark, QColor(0xA0, 0xA0, 0xA0)},
        {QPalette::Shadow, QColor(0x69, 0x69, 0x69)},
        {QPalette::Highlight, QColor(0x00, 0x78, 0xD7)},
        {QPalette::HighlightedText, Qt::white},
        {QPalette::Link, QColor(0x00, 0x00, 0xEE)},
        {QPalette::LinkVisited, QColor(0x55, 0x1A, 0x8B)},
        {QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC)},
        {QPalette::ToolTipText, Qt::black},
        {QPalette::PlaceholderText, QColor(0x6D, 0x6D, 0x6D)},
    };
    // Without a group, setColor sets every colour group; the Disabled lines below then override
    // only their roles.
    for (const auto& r : roles) p.setColor(r.role, r.colour);
    // Greyed texts of controls that are not available.
    const QColor greyed(0x78, 0x78, 0x78);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, greyed);
    p.setColor(QPalette::Disabled, QPalette::Base, face);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xA0, 0xA0, 0xA0));
    return p;
}

void UseLightPalette(QWidget* window) {
    window->setPalette(LightPalette());
    // Fills the window's background with the palette's Window colour.
    window->setAutoFillBackground(true);
}

}  // namespace vorkal
