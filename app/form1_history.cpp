// The window's side of the edited configuration: undo and redo actions, the unsaved
// mark and its question, the arrow keys and Tab, and the preview's context menu. The
// rules live in config/edited_configuration.h.

#include <QAction>
#include <QMenu>

#include "dialogs.h"
#include "display_session.h"
#include "edited_configuration.h"
#include "element_catalogue.h"
#include "form1.h"
#include "window_texts.h"
#include "layout_editor.h"
#include "preview_grid.h"

using namespace vorkal;

// Creates the undo and redo actions before anything that calls updateCaption, because
// updateCaption enables and disables them. It must run after createControls, since it filters
// StringGrid1's events and reads ComboBox1 through selectedEntry.
void TForm1::connectModels() {
    undoAction = new QAction(this);
    undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction = new QAction(this);
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* a : {undoAction, redoAction}) {
        // WindowShortcut lets the keys work from any child of the window. This is why eventFilter
        // has to keep line edits and editable lists from taking them for their own text.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(undoAction, &QAction::triggered, this, guarded(&TForm1::UndoEdit));
    connect(redoAction, &QAction::triggered, this, guarded(&TForm1::RedoEdit));
    // Sends the grid's key presses and context-menu events to eventFilter, which passes them on to
    // PreviewKeyPress and PreviewContextMenu.
    StringGrid1->installEventFilter(this);
    connect(&edits, &EditedConfiguration::stateChanged, this, &TForm1::updateCaption);
    connect(&edits, &EditedConfiguration::restored, this, &TForm1::showRestoredImage);
    connect(&edits, &EditedConfiguration::layoutChanged, this, &TForm1::UpdateGrid);
    // Only the selected entry's up-downs follow the new position. A move of any other entry still
    // redraws the preview.
    connect(&edits, &EditedConfiguration::elementChanged, this, [this](int i, int x, int y) {
        if (i == selectedEntry()) {
            UpDown1->setPosition(x);
            UpDown2->setPosition(y);
        }
        UpdateGrid();
    });
    updateCaption();
}

// Marks unsaved changes with " *". The title is set only when it differs, so repeated stateChanged
// signals do not reset it each time.
void TForm1::updateCaption() {
    const QString caption = QString::fromLatin1(kWindowCaption) + (edits.hasUnsavedChanges() ? " *" : "");
    if (windowTitle() != caption) setWindowTitle(caption);
    undoAction->setEnabled(edits.history().canUndo());
    redoAction->setEnabled(edits.history().canRedo());
}

// Returns true without asking when nothing is unsaved. Otherwise only an explicit Yes drops the
// changes, because No is the default answer.
bool TForm1::mayDropUnsavedChanges() {
    if (!edits.hasUnsavedChanges()) return true;
    const QString title = tr("Confirm...");
    const QString text =
        tr("The configuration holds changes that were neither sent to the display nor exported.\r\n\r\n"
           "Drop these changes?");
    return dialogs().askYesNo(title, text, MsgIcon::Warning, MsgAnswer::No) == MsgAnswer::Yes;
}

// Ends any open drag first, so the drag's undo step is closed before undo steps back.
void TForm1::UndoEdit() {
    edits.endDrag();
    edits.undo();
}

void TForm1::RedoEdit() {
    edits.endDrag();
    edits.redo();
}

// Runs after undo or redo has rewritten the configuration. variantBefore tells whether the step
// crossed into the other display variant.
void TForm1::showRestoredImage(DisplayVariant variantBefore, bool logChanged) {
    // The radio groups set below write back the bits they show: no step of their own.
    const EditedConfiguration::Step quiet(edits, false);
    if (config.variant() != variantBefore) applyVariant(config.variant());
    syncElementList();
    if (!config.configurationLoaded) return showNoConfiguration();
    showConfigurationControls();
    // When followCount returns true, the selected layout is read back from RadioGroup3, so the
    // configuration and the radio group agree.
    if (layoutSelector_.followCount(config.layoutCount())) config.selectedLayout = RadioGroup3->itemIndex();
    // The speed is the high nibble of the speed byte. For example, 0x30 gives 3, which is "9600"
    // in ComboBox3. A nibble of 5 or more leaves the list as it is.
    const int speed = config.image[kSpeedByte] >> 4;
    if (speed < ComboBox3->count()) ComboBox3->setCurrentIndex(speed);
    LoadElementControls();
    UpdateGrid();
    if (logChanged) LogsView();
}

// Compares only the number of entries. A list of the same length keeps both its entries and its
// selection.
void TForm1::syncElementList() {
    const QStringList entries = ElementListEntries(config.variant());
    if (ComboBox1->count() == entries.size()) return;
    const int keep = ComboBox1->currentIndex();
    ComboBox1->clear();
    ComboBox1->addItems(entries);
    // The old index is kept while it is inside the new list. For example, index 9 with eight
    // entries falls back to 0.
    ComboBox1->setCurrentIndex(keep >= 0 && keep < entries.size() ? keep : 0);
}

// Returns true when the key was used. Shift and the keypad flag are allowed, but Ctrl or Alt make
// it return false, so shortcuts such as Ctrl+Z pass on.
bool TForm1::PreviewKeyPress(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers other = modifiers & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (other != Qt::NoModifier || selectedEntry() < 0) return false;
    const int step = (modifiers & Qt::ShiftModifier) ? EditedConfiguration::kBigNudge : 1;
    switch (key) {
    case Qt::Key_Left: edits.nudgeElement(selectedEntry(), -step, 0); return true;
    case Qt::Key_Right: edits.nudgeElement(selectedEntry(), step, 0); return true;
    case Qt::Key_Up: edits.nudgeElement(selectedEntry(), 0, -step); return true;
    case Qt::Key_Down: edits.nudgeElement(selectedEntry(), 0, step); return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const int n = ComboBox1->count();
        const int back = key == Qt::Key_Backtab ? -1 : 1;
        // Wraps around in both directions. With ten entries, Backtab from 0 gives (0 - 1 + 10) %
        // 10 = 9. selectedEntry() >= 0 above guarantees that n is at least 1.
        ComboBox1->setCurrentIndex((ComboBox1->currentIndex() + back + n) % n);
        // setCurrentIndex does not emit activated, so the handler is called directly to load the
        // controls and redraw.
        ComboBox1Change();
        return true;
    }
    default: return false;
    }
}

void TForm1::PreviewContextMenu(const QPoint& globalPos) {
    if (!config.configurationLoaded) return;
    // The texts are set again on each opening, so the menu follows the language chosen last.
    undoAction->setText(tr("Undo"));
    redoAction->setText(tr("Redo"));
    QMenu menu(this);
    menu.addAction(undoAction);
    menu.addAction(redoAction);
    menu.addSeparator();
    QMenu* copy = menu.addMenu(tr("Copy layout to"));
    // Every layout except the selected one is offered. With a single layout the submenu is empty
    // and disabled.
    for (int layout = 0; layout < config.layoutCount(); ++layout) {
        if (layout == config.selectedLayout) continue;
        QAction* to = copy->addAction(tr("Layout %1").arg(layout + 1));
        connect(to, &QAction::triggered, this, [this, layout] { edits.copyLayoutTo(layout); });
    }
    copy->setEnabled(!copy->isEmpty());
    const int i = selectedEntry();
    QAction* centre = menu.addAction(tr("Centre horizontally"));
    centre->setEnabled(i >= 0 && DecodeElement(config, i).visible);
    // i is the entry selected when the menu opened. The action is disabled unless that entry is
    // visible.
    connect(centre, &QAction::triggered, this, [this, i] { edits.centreElementHorizontally(i); });
    menu.exec(globalPos);
}
