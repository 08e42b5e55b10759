#include "program_texts.h"

#include <QCoreApplication>
#include <QTranslator>

// The resource lives in this static library; naming its initializer here links it in.
static void InitTranslationResource() { Q_INIT_RESOURCE(vorkal_translations); }

namespace vorkal {

const QTranslator& PolishTexts() {
    static QTranslator* const translator = [] {
        InitTranslationResource();
        auto* t = new QTranslator;
        if (!t->load(QStringLiteral(":/translations/vorkal_pl.qm")))
            qFatal("The program's Polish texts are missing from its resources");
        return t;
    }();
    return *translator;
}

void UsePolishTexts(bool polish) {
    static bool installed = false;
    if (polish == installed) return;
    auto* translator = const_cast<QTranslator*>(&PolishTexts());
    installed =
        polish ? QCoreApplication::installTranslator(translator) : !QCoreApplication::removeTranslator(translator);
}

QString TextsIn::translate(const char* context, const char* source, const char* disambiguation) const {
    if (polish_) {
        const QString text = PolishTexts().translate(context, source, disambiguation);
        if (!text.isNull()) return text;
    }
    return QString::fromUtf8(source);
}

}  // namespace vorkal
