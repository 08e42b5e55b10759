#pragma once
// The program's texts are written in English in the code, marked for Qt's translation
// tools; their Polish lives in translations/vorkal_pl.ts, compiled into the program.
// Widgets translate with tr() through the translator installed on the application; code
// that is told its language (the library functions with a language flag) asks TextsIn.

#include <QString>

class QTranslator;

namespace vorkal {

// The program's Polish texts, loaded once from the program's resources.
const QTranslator& PolishTexts();

// Installs the Polish texts on the application for `polish` (tr() then gives Polish,
// and every widget gets a LanguageChange event), or takes them off again.
void UsePolishTexts(bool polish);

// The texts of one language. translate() has the signature of
// QCoreApplication::translate, so that lupdate finds its texts:
//     TextsIn(polish).translate("DeviceTexts", "Canceled")
class TextsIn {
public:
    explicit TextsIn(bool polish) : polish_(polish) {}
    // `source` (UTF-8) of `context` in the language: itself in English, its Polish
    // translation otherwise (the source when there is none).
    QString translate(const char* context, const char* source, const char* disambiguation = nullptr) const;

private:
    bool polish_;
};

}  // namespace vorkal
