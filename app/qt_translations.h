#pragma once
// Qt's own texts (the standard buttons of message boxes, file dialogs, edit menus) in
// the window's language, from the Qt translation files of the system, and the window's
// language itself.

namespace vorkal {

// Installs Qt's Polish texts for `polish`, or takes them away again. True when the
// texts asked for are in place (English always is); false when no Polish translation
// file was found, and Qt's English texts stay.
bool UseQtTranslations(bool polish);

// The main window's language, which is the application's: setting it installs the
// program's Polish texts and Qt's own on the application, or takes them off, so that
// every translated text follows it. The flag is what the window shows and stores; no
// other code is given it.
class WindowLanguage {
public:
    WindowLanguage& operator=(bool polish);
    operator bool() const { return polish_; }

private:
    bool polish_ = false;
};

}  // namespace vorkal
