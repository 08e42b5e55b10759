// Start-up preparation, language, stored preferences, port list, views and the
// display-variant set-up of the main window.

#include <QAbstractItemView>
#include <QEvent>

#include "display_session.h"
#include "element_catalogue.h"
#include "form1.h"
#include "window_texts.h"
#include "port_list.h"
#include "track_window.h"
#include "preferences.h"
#include "preview_grid.h"
#include "put_away_note.h"
#include "qt_translations.h"

using namespace vorkal;

// Runs once, from the first showEvent. The stored port is set before OfferRememberedAdapter, which
// may replace it with the port its adapter now has.
void TForm1::FormShow() {
    languagePolish = false;
    config.configurationLoaded = false;
    // Fills the port list first, so the stored port can be selected in it.
    ComboBox4DropDown();
    ComboBox2->setCurrentIndex(0);

    // A missing language entry leaves English. Any non-zero value chooses Polish.
    if (const auto lang = Preferences::readLang()) languagePolish = *lang != 0;
    if (const auto port = Preferences::readPort()) {
        selectedPort = *port;
        portList_->select(*port);
    }
    rememberedAdapter_ = Preferences::readPortAdapter();
    OfferRememberedAdapter();
    // The stored value is an index into the speed list, so 2 gives "19200". A value outside 0 to 4
    // leaves no speed chosen and an empty text.
    if (const auto speed = Preferences::readSpeed()) {
        if (*speed >= 0 && *speed < ComboBox2->count()) {
            ComboBox2->setCurrentIndex(*speed);
        } else {
            ComboBox2->setCurrentIndex(-1);
            ComboBox2->setEditText(QString());
        }
    }

    RadioGroup6->setItemIndex(languagePolish ? 1 : 0);
    // The variant is set before RadioGroup6Click, because that fills the font choices from
    // config.variant().
    SetDisplay84x48();
    // Called directly, so the captions, fonts and port hint are applied and the language is
    // written back to the preferences.
    RadioGroup6Click();
}

void TForm1::ComboBox4DropDown() { portList_->refill(selectedPort); }

QString TForm1::absentPortHint() const { return portList_->absentHint(selectedPort); }

// QT_TR_NOOP only marks the strings for translation. tr() in the loop translates them each time
// the language changes.
void TForm1::applyLanguageTexts() {
    // Each widget with its caption, given again in the language chosen.
    const std::pair<QWidget*, const char*> captions[] = {
        {GroupBox1, QT_TR_NOOP("Configuration")},
        {GroupBox2, QT_TR_NOOP("Item parameters ")},
        {GroupBox3, QT_TR_NOOP("File")},
        {GroupBox4, QT_TR_NOOP("Item ")},
        {GroupBox6, QT_TR_NOOP("Display ")},
        {GroupBox7, QT_TR_NOOP("Display BaudRate ")},
        {RadioGroup1, QT_TR_NOOP("Font")},
        {RadioGroup2, QT_TR_NOOP("Algin")},
        {RadioGroup3, QT_TR_NOOP("Screen Layout")},
        {RadioGroup2->button(0), QT_TR_NOOP("To left")},
        {RadioGroup2->button(1), QT_TR_NOOP("To right")},
        {CheckBox1, QT_TR_NOOP("Visible")},
        {CheckBox2, QT_TR_NOOP("Negativ")},
        {StaticText1, QT_TR_NOOP("X position")},
        {StaticText2, QT_TR_NOOP("Y position")},
        {StaticText3, QT_TR_NOOP("Length")},
        {StaticText4, QT_TR_NOOP("Height")},
        {StaticText5, QT_TR_NOOP("Disconnected")},
        {Button1, QT_TR_NOOP("Import")},
        {Button2, QT_TR_NOOP("Export")},
        {Button3, QT_TR_NOOP("Receive")},
        {Button4, QT_TR_NOOP("Send")},
        {Button6, QT_TR_NOOP("Logs Viev")},
        {Button7, QT_TR_NOOP("Load Defaults")},
        {Button8, QT_TR_NOOP("Set Baud")},
        {Button9, QT_TR_NOOP("Clear Log In display")},
        {Button10, QT_TR_NOOP("Save To File")},
        {Button11, QT_TR_NOOP("Firmware Update")},
        {TrackButton, QT_TR_NOOP("Track")},
    };
    for (const auto& [widget, caption] : captions) SetCaption(widget, tr(caption));
    Button5->setText(portIsOpen() || waitingForLostPort() ? tr("Close") : tr("Open"));
    if (trackWindow_) trackWindow_->retranslate();
    // PutAwayNote is only created in connectHandlers, so it is tested for null first.
    if (PutAwayNote && PutAwayNote->isVisible()) PutAwayNote->setText(PutAwayNoteLabel::noteFor(edits));
}

void TForm1::RadioGroup6Click() {
    languagePolish = RadioGroup6->itemIndex() == 1;  // the texts of the program and Qt's
    applyLanguageTexts();
    RadioGroup1->setItems(FontEntries(config.variant()));
    portList_->showPortOpenWillUse(selectedPort);
    stored(Preferences::writeLang(languagePolish ? 1 : 0));
}

// setVariant goes first, because info() and FontEntries read the new variant. 128 x 64 forces
// separateLog on, while 84 x 48 leaves it as it was.
void TForm1::applyVariant(DisplayVariant v) {
    config.setVariant(v);
    StringGrid1->fitVariant(config.info());
    if (v == DisplayVariant::D128x64) config.separateLog = true;
    elementControls_.fitVariant(config.info(), FontEntries(config.variant()));
}

void TForm1::SetDisplay84x48() { applyVariant(DisplayVariant::D84x48); }
void TForm1::SetDisplay128x64() { applyVariant(DisplayVariant::D128x64); }

// RadioGroup6 and RadioGroup3 share one place, so Start shows the language group, Screen shows the
// layouts, and Log shows neither. GroupBox6 is shown in Start and Log, and GroupBox2 only in
// Screen.
void TForm1::setView(View v) {
    view_ = v;
    StringGrid1->setVisible(v != View::Log);
    StringGrid2->setVisible(v == View::Log);
    GroupBox6->setVisible(v != View::Screen);
    GroupBox2->setVisible(v == View::Screen);
    RadioGroup6->setVisible(v == View::Start);
    RadioGroup3->setVisible(v == View::Screen);
    Button6->setVisible(v != View::Start);
    Button9->setVisible(v == View::Log);
    Button10->setVisible(v == View::Log);
    TrackButton->setVisible(v == View::Log);
}
