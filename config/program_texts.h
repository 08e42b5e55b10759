#pragma once
// The program's texts are written in English in the code, marked for Qt's translation
// tools; their Polish lives in translations/vorkal_pl.ts, compiled into the program.
// Every text goes through the translator installed on the application: tr() in widgets,
// QCoreApplication::translate() elsewhere. The language is the application's, set here.

#include <QCoreApplication>
#include <QString>

class QTranslator;

namespace vorkal {

// The program's Polish texts, loaded once from the program's resources.
const QTranslator& PolishTexts();

// Installs the Polish texts on the application for `polish` (every translation then
// gives Polish, and every widget gets a LanguageChange event), or takes them off again.
// On the main thread only; translating is safe from any thread.
void UsePolishTexts(bool polish);

// Whether the Polish texts are installed: what a switch of the language for a while
// puts back afterwards.
bool PolishTextsInUse();

}  // namespace vorkal
