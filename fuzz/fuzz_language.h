#pragma once
// The texts in English or Polish, as the program installs them. The translator needs an
// application object; the fuzzers make one, once.

#include <QCoreApplication>

#include "program_texts.h"

inline void UseLanguage(bool polish) {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    vorkal::UsePolishTexts(polish);
}
