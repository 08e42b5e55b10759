#pragma once
// The program's texts in one language for the scope of a check, as the window's language
// buttons or vorkal-cli's --lang install them: Polish (or English) from here to the end
// of the scope, then the language that was installed before.
//
//     {
//         PolishTextsScope polish;
//         EXPECT_EQ(ErrorText(ProtocolError::CrcError), "Błąd CRC !!!");
//     }
//
// A test program without an application gets one for the scope: translators live on it.
// On the main thread only, as every installation of a translator.

#include <QCoreApplication>
#include <memory>

#include "program_texts.h"

namespace vorkal::testing {

class PolishTextsScope {
public:
    explicit PolishTextsScope(bool polish = true) {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test";
            static char* argv[] = {name, nullptr};
            app_ = std::make_unique<QCoreApplication>(argc, argv);
        }
        before_ = PolishTextsInUse();
        UsePolishTexts(polish);
    }
    ~PolishTextsScope() { UsePolishTexts(before_); }  // before an application of its own goes
    PolishTextsScope(const PolishTextsScope&) = delete;
    PolishTextsScope& operator=(const PolishTextsScope&) = delete;

private:
    std::unique_ptr<QCoreApplication> app_;
    bool before_ = false;
};

}  // namespace vorkal::testing
