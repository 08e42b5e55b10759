/*
 * Moves values between one element entry of a ConfigImage and the property controls the window
 * built. load sets ranges, captions, visibility and positions by the entry's kind (frame, bar,
 * text, line) and raises loading_ meanwhile, so handlers fired by the setters do not write back.
 * store writes a single changed control through the Store* functions, and storeTyped clamps a
 * typed value, stores it and puts it back into both the edit and its up-down.
 */
#include "element_controls.h"

#include <climits>
#include <initializer_list>

#include "layout_editor.h"
#include "program_texts.h"

namespace vorkal {

int TypedValue(const QString& text, int fallback) {
    if (text.isEmpty()) return fallback;
    // Only ASCII digits pass, so "-5", " 7" and "+3" give the fallback.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    // Digits too many for an int, such as "99999999999", make toInt fail and give the fallback.
    return ok ? value : fallback;
}

void ElementControls::load(const ConfigImage& config, int i) {
    loading_ = true;
    const ElementValues v = DecodeElement(config, i);
    const EntryKind kind = EntryKindOf(config, i);
    const bool bar = kind == EntryKind::Bar, text = kind == EntryKind::Text, line = kind == EntryKind::Line;

    // A line may reach one pixel further than other kinds: width 128 gives a maximum of 127 for a
    // line and 126 otherwise.
    w.x->setMax(config.width() - (line ? 1 : 2));
    w.y->setMax(config.height() - (line ? 1 : 2));
    if (!text) {
        w.lengthLabel->setText(QCoreApplication::translate("ElementControls", "Length"));
        w.sizeLabel->setText(line ? QCoreApplication::translate("ElementControls", "Width")
                                  : QCoreApplication::translate("ElementControls", "Size"));
        // Line widths run from 1 to 4; other sizes from 3 to 31.
        w.size->setRange(line ? 1 : 3, line ? 4 : 31);
    }
    if (line) w.flag->setText(QCoreApplication::translate("ElementControls", "Vertical"));
    if (text) w.flag->setText(QCoreApplication::translate("ElementControls", "Negative"));
    w.flag->setVisible(!bar);
    w.font->setVisible(text);
    w.alignment->setVisible(text);
    for (QWidget* c :
         std::initializer_list<QWidget*>{w.lengthLabel, w.lengthEdit, w.length, w.sizeLabel, w.sizeEdit, w.size})
        c->setVisible(!text);

    w.x->setPosition(v.x);
    w.y->setPosition(v.y);
    w.visible->setChecked(v.visible);
    if (!text) {
        w.length->setPosition(v.length);
        w.size->setPosition(v.size);
    }
    if (!bar) w.flag->setChecked(v.flag);
    // Setting a radio group runs its handler, which writes back the same bits.
    if (text) {
        // A negative font index leaves the font group as it was.
        if (v.font >= 0) w.font->setItemIndex(v.font);
        w.alignment->setItemIndex(v.alignment);
    }
    loading_ = false;
}

void ElementControls::fitVariant(const VariantInfo& info, const QStringList& fonts) {
    w.x->setMax(info.width - 2);
    w.y->setMax(info.height - 2);
    w.length->setMax(info.width - 1);
    w.font->setGeometry(w.font->x(), info.fontGroupTop, w.font->width(), info.fontGroupHeight);
    w.font->setItems(fonts);
}

int ElementControls::firstEntryFor(ElementField field) {
    return field == ElementField::Flag || field == ElementField::Font || field == ElementField::Alignment ? 1 : 0;
}

void ElementControls::store(ConfigImage& config, int i, ElementField field, int position) const {
    switch (field) {
    case ElementField::Visible:
        return StoreVisible(config, i, w.visible->isChecked(), w.font->itemIndex(), w.x->position());
    case ElementField::Flag: return StoreFlag(config, i, w.flag->isChecked());
    case ElementField::Font: return StoreFont(config, i, w.font->itemIndex());
    case ElementField::Alignment: return StoreAlignment(config, i, w.alignment->itemIndex());
    case ElementField::X:
        // Moving X of a hidden element changes nothing in the image.
        if (w.visible->isChecked()) StoreX(config, i, position);
        return;
    case ElementField::Y: return StoreY(config, i, position);
    case ElementField::Length: return StoreLength(config, i, position);
    case ElementField::Size: return StoreSize(config, i, position);
    }
}

bool ElementControls::storeTyped(ConfigImage& config, int i, ElementField field) const {
    struct Typed {
        QLineEdit* edit;
        TUpDown* upDown;
        int (*fallback)(const ConfigImage&, int);
        int max;
        bool texts;  // applies to texts too
    };
    // X is the default; each branch below swaps in the edit, up-down, fallback and upper limit of
    // its field.
    Typed t{w.xEdit, w.x, FallbackX, config.width() - 2, true};
    if (field == ElementField::Y) t = {w.yEdit, w.y, FallbackY, config.height() - 1, true};
    else if (field == ElementField::Length) t = {w.lengthEdit, w.length, FallbackLength, INT_MAX, false};
    else if (field == ElementField::Size) t = {w.sizeEdit, w.size, FallbackSize, INT_MAX, false};
    // A text has no length or size, so nothing is stored and the edit is left alone.
    if (!t.texts && EntryKindOf(config, i) == EntryKind::Text) return false;
    // Only the upper limit applies here: "300" with width 128 stores 126, and "-5" stores the
    // entry's fallback value.
    const int value = std::min(TypedValue(t.edit->text(), t.fallback(config, i)), t.max);
    store(config, i, field, value);
    // Both controls show the stored value, so a clamped or rejected entry is replaced at once.
    t.upDown->setPosition(value);
    t.edit->setText(QString::number(value));
    return true;
}

}  // namespace vorkal
