/*
 * Gives a widget its caption according to its kind: a group box's title, or a button's or label's
 * text; any other widget is left unchanged.
 */
#include "window_texts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace vorkal {

void SetCaption(QWidget* widget, const QString& text) {
    if (auto* box = qobject_cast<QGroupBox*>(widget)) box->setTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
}

}  // namespace vorkal
