// The program's texts in both languages against the list of every English and Polish
// text it could show before its texts moved to Qt's translation files
// (tests/data/texts/text_pairs.tsv): the translation file holds each pair, byte for byte,
// the translation compiled into the program gives each, and the window, switched to
// Polish and back, shows them.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMultiMap>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <optional>

#include "form1.h"
#include "polish_texts_scope.h"
#include "program_texts.h"
#include "qt_printers.h"
#include "user_folders.h"

using namespace vorkal;
using vorkal::testing::PolishTextsScope;

namespace {

struct Pair {
    QString english, polish;
    bool operator==(const Pair&) const = default;
};
size_t qHash(const Pair& p, size_t seed = 0) { return qHashMulti(seed, p.english, p.polish); }

// One field of the pair file: \\, \t, \r, \n and \xHH stand for their characters.
QString Unescape(const QString& field) {
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        const QChar c = field[++i];
        if (c == 'x') {
            out += QChar(field.mid(i + 1, 2).toUShort(nullptr, 16));
            i += 2;
        } else {
            out += c == 't' ? QChar('\t') : c == 'r' ? QChar('\r') : c == 'n' ? QChar('\n') : c;
        }
    }
    return out;
}

QList<Pair> FixturePairs() {
    QFile file(VORKAL_TEST_DATA "/texts/text_pairs.tsv");
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the text pairs");
    QList<Pair> pairs;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 2) throw std::runtime_error("a pair line without two fields: " + line.toStdString());
        pairs.append({Unescape(QString::fromUtf8(fields[0])), Unescape(QString::fromUtf8(fields[1]))});
    }
    return pairs;
}

struct Message {
    QString context, source, comment, translation, type;
};

// The text of an element of the translation file, whose CR are <byte value="xd"/>.
QString ElementText(QXmlStreamReader& xml) {
    QString text;
    while (xml.readNext() != QXmlStreamReader::EndElement || xml.name() == QLatin1String("byte")) {
        if (xml.isCharacters()) text += xml.text();
        if (xml.isStartElement() && xml.name() == QLatin1String("byte")) {
            const QString value = xml.attributes().value("value").toString();
            text += QChar(value.startsWith('x') ? value.mid(1).toUShort(nullptr, 16) : value.toUShort());
        }
    }
    return text;
}

QList<Message> TranslationFile() {
    QFile file(VORKAL_TRANSLATIONS_DIR "/vorkal_pl.ts");
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the translation file");
    QXmlStreamReader xml(&file);
    QList<Message> messages;
    QString context;
    Message m;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) context = xml.readElementText();
        if (name == QLatin1String("message")) m = Message{context, {}, {}, {}, {}};
        if (name == QLatin1String("source")) m.source = ElementText(xml);
        if (name == QLatin1String("comment")) m.comment = xml.readElementText();
        if (name == QLatin1String("translation")) {
            m.type = xml.attributes().value("type").toString();
            m.translation = ElementText(xml);
            messages.append(m);
        }
    }
    if (xml.hasError()) throw std::runtime_error(xml.errorString().toStdString());
    return messages;
}

QString Shown(const QString& text) {
    QString s = text;
    return s.replace('\r', "\\r").replace('\n', "\\n");
}

TEST(ProgramTexts, TheTranslationFileHoldsEveryPairAndNothingElse) {
    const QList<Pair> fixture = FixturePairs();
    const QList<Message> messages = TranslationFile();
    ASSERT_GT(fixture.size(), 200);  // the file was read, not cut short
    QSet<Pair> translated;
    for (const Message& m : messages) {
        EXPECT_TRUE(m.type.isEmpty()) << m.type.toStdString() << ": " << m.context.toStdString() << " / "
                                      << Shown(m.source).toStdString();
        translated.insert({m.source, m.translation});
    }
    const QSet<Pair> expected(fixture.cbegin(), fixture.cend());
    for (const Pair& p : expected)
        EXPECT_TRUE(translated.contains(p))
            << "missing: " << Shown(p.english).toStdString() << " -> " << Shown(p.polish).toStdString();
    for (const Pair& p : translated)
        EXPECT_TRUE(expected.contains(p))
            << "not in the list: " << Shown(p.english).toStdString() << " -> " << Shown(p.polish).toStdString();
}

TEST(ProgramTexts, TheCompiledTranslationGivesEveryTextByteForByte) {
    const QList<Message> messages = TranslationFile();
    ASSERT_FALSE(messages.isEmpty());
    for (const Message& m : messages) {
        const QByteArray context = m.context.toUtf8(), source = m.source.toUtf8(), comment = m.comment.toUtf8();
        const char* disambiguation = m.comment.isEmpty() ? nullptr : comment.constData();
        SCOPED_TRACE(m.context.toStdString() + " / " + Shown(m.source).toStdString());
        EXPECT_EQ(PolishTexts().translate(context, source, disambiguation), m.translation);
        EXPECT_EQ(QCoreApplication::translate(context, source, disambiguation), m.source);
        PolishTextsScope polish;
        EXPECT_EQ(QCoreApplication::translate(context, source, disambiguation), m.translation);
    }
    // A text the translation does not know stays as it is written.
    PolishTextsScope polish;
    EXPECT_EQ(QCoreApplication::translate("Device", "Timeout !!!"), "Timeout !!!");
}

TEST(ProgramTexts, InstallingTheTranslatorSwitchesTrAndTakingItOffSwitchesBack) {
    EXPECT_EQ(QCoreApplication::translate("TForm1", "Logs Viev"), "Logs Viev");
    EXPECT_FALSE(PolishTextsInUse());
    UsePolishTexts(true);
    UsePolishTexts(true);  // twice is once: one removal takes it off
    EXPECT_TRUE(PolishTextsInUse());
    EXPECT_EQ(QCoreApplication::translate("TForm1", "Logs Viev"), "Rejestracja");
    EXPECT_EQ(QCoreApplication::translate("TForm1", "Height"), "Rozmiar");
    EXPECT_EQ(QCoreApplication::translate("Elements", "Height"), QString::fromUtf8("Wysokość"));
    UsePolishTexts(false);
    EXPECT_FALSE(PolishTextsInUse());
    EXPECT_EQ(QCoreApplication::translate("TForm1", "Logs Viev"), "Logs Viev");
    EXPECT_EQ(QCoreApplication::translate("Elements", "Height"), "Height");
}

// The caption, title or text of a widget that has one.
std::optional<QString> WidgetText(QWidget* w) {
    if (auto* box = qobject_cast<QGroupBox*>(w)) return box->title();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    return std::nullopt;
}

// The window switched to Polish shows, for each English text it showed, a Polish text
// the list pairs with it, and switched back its English again.
TEST(ProgramTexts, TheWindowShowsThePairsInBothLanguages) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UseTestFolders(dir.path(), dir.filePath("ports"));
    QMultiMap<QString, QString> polishOf;
    for (const Pair& p : FixturePairs()) polishOf.insert(p.english, p.polish);

    TForm1 form;
    form.show();
    struct Shown {
        QPointer<QWidget> widget;
        QString english;
    };
    QList<Shown> english;
    // The main window's own (the progress window takes its texts when it is shown).
    for (QWidget* w : form.findChildren<QWidget*>())
        if (const auto text = WidgetText(w); w->window() == &form && text && polishOf.contains(*text))
            english.append({w, *text});
    ASSERT_GE(english.size(), 25);  // the captions, buttons and labels of the window

    form.RadioGroup6->setItemIndex(1);
    int kept = 0;
    for (const Shown& s : english) {
        if (!s.widget) continue;  // made again for the language (the font choices)
        ++kept;
        const QString polish = WidgetText(s.widget).value();
        EXPECT_TRUE(polishOf.values(s.english).contains(polish))
            << s.english.toStdString() << " -> " << polish.toStdString();
    }
    EXPECT_GE(kept, 25);

    form.RadioGroup6->setItemIndex(0);
    for (const Shown& s : english)
        if (s.widget) EXPECT_EQ(WidgetText(s.widget).value(), s.english);
}

}  // namespace
