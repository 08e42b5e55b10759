/*
 * A boxed, wrapped label, hidden at first. noteFor builds the translated text naming the present
 * variant and the put-away one, and showOver places it over the preview and raises it.
 */
#include "put_away_note.h"

#include "program_texts.h"

namespace vorkal {

namespace {

// Any variant other than D128x64 is named "84 x 48".
QString VariantName(DisplayVariant v) { return v == DisplayVariant::D128x64 ? "128 x 64" : "84 x 48"; }

}  // namespace

PutAwayNoteLabel::PutAwayNoteLabel(QWidget* parent) : QLabel(parent) {
    setObjectName("PutAwayNote");
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box);
    setMargin(6);
    setAutoFillBackground(true);
    hide();
}

QString PutAwayNoteLabel::noteFor(DisplayVariant now, DisplayVariant putAway) {
    const QString note = QCoreApplication::translate(
        "PutAwayNote",
        "This display is a %1 one; the configuration shown was for %2 and has been put away.\n"
        "Receive reads this display's configuration. With the port closed, Ctrl+Z brings "
        "the other one back.");
    return note.arg(VariantName(now), VariantName(putAway));
}

void PutAwayNoteLabel::showOver(const QRect& grid, const QString& text) {
    setText(text);
    // Inset 16 pixels on each side and placed a third of the way down, with the wrapped text's
    // height plus 4. A grid 300 wide gives a label 268 wide.
    setGeometry(grid.left() + 16, grid.top() + grid.height() / 3, grid.width() - 32,
                heightForWidth(grid.width() - 32) + 4);
    show();
    raise();
}

}  // namespace vorkal
