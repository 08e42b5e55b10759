// Start-up, stored preferences, language switching, control layout and the port list
// of the main window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <functional>

#include "dialogs.h"
#include "qt_printers.h"
#include "form1.h"
#include "form2.h"
#include "preview_grid.h"
#include "user_folders.h"

using namespace vorkal;

namespace {

// Each test gets its own preferences store and an empty port directory.
class ShellTest : public ::testing::Test {
protected:
    // Runs before each test, and again for each case of StoredPreferencesAreApplied, so that every
    // TForm1 built afterwards reads its preferences from settingsDir and lists ports from portDir.
    void SetUp() override {
        ASSERT_TRUE(settingsDir.isValid());
        ASSERT_TRUE(portDir.isValid());
        UseTestFolders(settingsDir.path(), portDir.path());
    }
    // Writes one key under the same organisation and application names that stored() reads and
    // that the write-failure test's probe uses, so all three reach one store.
    void store(const char* name, const QVariant& value) {
        QSettings s("Brask", "Vorkal");
        s.setValue(name, value);
    }
    QVariant stored(const char* name) {
        QSettings s("Brask", "Vorkal");
        return s.value(name);
    }
    // A port is a symbolic link to /dev/null. PortListReadsThePortDirectory shows that a dangling
    // link or a regular file is not listed. ASSERT_TRUE in this void helper ends only the helper,
    // not the calling test.
    void addPort(const QString& name) { ASSERT_TRUE(QFile::link("/dev/null", portDir.filePath(name))); }

    // scripted is declared before guard because guard is built from &scripted, and members are
    // initialised in declaration order.
    QTemporaryDir settingsDir, portDir;
    ScriptedDialogs scripted;
    DialogsGuard guard{&scripted};
};

}  // namespace

// With an empty store the window still writes Lang, as 0. An index of -1 with "Select..." as its
// text means no port is chosen.
TEST_F(ShellTest, FirstStartWithoutStoredPreferences) {
    TForm1 f;
    f.show();
    EXPECT_FALSE(f.languagePolish);
    EXPECT_EQ(f.RadioGroup6->itemIndex(), 0);
    EXPECT_EQ(f.ComboBox2->currentText(), "57600");
    EXPECT_EQ(f.ComboBox4->currentIndex(), -1);
    EXPECT_EQ(f.ComboBox4->currentText(), "Select...");
    EXPECT_EQ(f.selectedPort, 0);
    EXPECT_EQ(stored("Lang").toInt(), 0);
    EXPECT_EQ(f.windowTitle(), "Vorkal Configurator v0.72");
    EXPECT_EQ(f.size(), QSize(440, 492));
    EXPECT_EQ(f.view(), TForm1::View::Start);
}

TEST_F(ShellTest, StoredPreferencesAreApplied) {
    struct Case {
        QVariant lang, port, speed;
        QStringList ports;
        bool polish;
        QString portShown, speedShown;
        int storedLang;
    };
    // Traced from the cases: a non-zero Lang turns Polish on and is stored back as 1, and a
    // non-numeric one gives English. Speed index 1, 2 and 3 show "38400", "19200" and "9600",
    // while 9 shows nothing. A remembered port that is not in the directory shows as "COMn ?", and
    // "x" shows "Select...".
    const Case cases[] = {
        {5, 3, 3, {"COM1", "COM3"}, true, "COM3", "9600", 1},
        // COM90 is not port 9: port 9, which Open uses, is shown as absent.
        {0, 9, 9, {"COM90", "COM12"}, false, "COM9 ?", "", 0},
        {1, 7, 1, {"COM1", "COM3"}, true, "COM7 ?", "38400", 1},
        {"text", "x", 2, {}, false, "Select...", "19200", 0},
    };
    // The settings are not cleared between cases, since each case overwrites all three keys. The
    // port directory is emptied and recreated so that links from earlier cases do not leak into
    // later ones.
    for (const Case& c : cases) {
        SetUp();
        QDir(portDir.path()).removeRecursively();
        QDir().mkpath(portDir.path());
        for (const QString& p : c.ports) addPort(p);
        store("Lang", c.lang);
        store("Port", c.port);
        store("Speed", c.speed);
        TForm1 f;
        f.show();
        EXPECT_EQ(f.languagePolish, c.polish);
        EXPECT_EQ(f.ComboBox4->currentText(), c.portShown);
        EXPECT_EQ(f.ComboBox2->currentText(), c.speedShown);
        EXPECT_EQ(stored("Lang").toInt(), c.storedLang);
        // "x".toInt() is 0, so the last case skips this check.
        if (c.port.toInt() > 0) {
            EXPECT_EQ(f.selectedPort, c.port.toInt());
        }
    }
}

// A remembered port that is not present stays the one Open uses, and the list says so.
TEST_F(ShellTest, AbsentRememberedPortIsShownAndOpenUsesIt) {
    // Only COM12 exists, so the remembered port 9 is absent.
    addPort("COM12");
    store("Port", 9);
    TForm1 f;
    f.show();
    // Index -1 with the text "COM9 ?" means the text is not one of the list's entries.
    EXPECT_EQ(f.ComboBox4->currentIndex(), -1);
    EXPECT_EQ(f.ComboBox4->currentText(), "COM9 ?");
    EXPECT_TRUE(f.absentPortHint().contains("COM9")) << f.absentPortHint().toStdString();
    // Switching language keeps the absent marker and translates the hint. The window is switched
    // back to English before Open is tested.
    f.RadioGroup6->setItemIndex(1);
    EXPECT_EQ(f.ComboBox4->currentText(), "COM9 ?");
    EXPECT_TRUE(f.absentPortHint().contains(QString::fromUtf8("nie jest teraz dostępny")));
    f.RadioGroup6->setItemIndex(0);

    // Open tries port 9 (and says it cannot), and port 9 is still the one shown and used.
    ScriptedDialogs scripted;
    // This is a fresh recorder in an inner scope, so shown counts only what Open displays.
    DialogsGuard guard(&scripted);
    f.Button5Click();
    ASSERT_EQ(scripted.shown.size(), 1u);
    EXPECT_TRUE(scripted.shown[0].text.contains("COM9")) << scripted.shown[0].text.toStdString();
    EXPECT_EQ(f.selectedPort, 9);
    EXPECT_EQ(f.ComboBox4->currentText(), "COM9 ?");
    // ComboBox4DropDown rereads the port directory.
    f.ComboBox4DropDown();  // a refreshed list without it changes nothing
    EXPECT_EQ(f.ComboBox4->currentText(), "COM9 ?");

    // Plugged in: the refreshed list chooses its entry.
    addPort("COM9");
    f.ComboBox4DropDown();
    EXPECT_EQ(f.ComboBox4->currentText(), "COM9");
    EXPECT_TRUE(f.absentPortHint().isEmpty());
    f.ComboBox4Click();
    EXPECT_EQ(f.selectedPort, 9);

    // With nothing remembered the list asks for a choice.
    store("Port", 0);
    TForm1 fresh;
    fresh.show();
    EXPECT_EQ(fresh.ComboBox4->currentText(), "Select...");
    EXPECT_TRUE(fresh.absentPortHint().isEmpty());
}

TEST_F(ShellTest, LanguageSwitchChangesCaptions) {
    TForm1 f;
    f.show();
    f.RadioGroup6->setItemIndex(1);
    EXPECT_TRUE(f.languagePolish);
    EXPECT_EQ(f.Button3->text(), "Pobierz");
    EXPECT_EQ(f.Button4->text(), QString::fromUtf8("Wyślij"));
    EXPECT_EQ(f.Button7->text(), QString::fromUtf8("Załaduj Domyślne"));
    EXPECT_EQ(f.GroupBox6->title(), QString::fromUtf8("Wyświetlacz "));
    EXPECT_EQ(f.StaticText5->text(), QString::fromUtf8("Odłączony"));
    EXPECT_EQ(f.RadioGroup1->items(), QStringList({QString::fromUtf8("Mała"), QString::fromUtf8("Duża")}));
    EXPECT_EQ(f.ComboBox4->currentText(), "Wybierz...");
    EXPECT_EQ(stored("Lang").toInt(), 1);

    // The 128x64 variant adds a middle size. That size survives the switch back to English.
    f.SetDisplay128x64();
    EXPECT_EQ(f.RadioGroup1->items(),
              QStringList({QString::fromUtf8("Mała"), QString::fromUtf8("Średnia"), QString::fromUtf8("Duża")}));
    f.RadioGroup6->setItemIndex(0);
    EXPECT_EQ(f.Button3->text(), "Receive");
    EXPECT_EQ(f.RadioGroup2->title(), "Algin");
    EXPECT_EQ(f.GroupBox7->title(), "Display BaudRate ");
    EXPECT_EQ(f.RadioGroup1->items(), QStringList({"Small", "Medium", "Big"}));
    EXPECT_EQ(f.ComboBox4->currentText(), "Select...");
    EXPECT_EQ(stored("Lang").toInt(), 0);
}

// These are exact pixel rectangles of the fixed layout at the Start view. A case is identified in
// failure messages by its x,y, because widgets may have no object name.
TEST_F(ShellTest, ControlGeometryAndInitialState) {
    TForm1 f;
    f.show();
    struct Case {
        QWidget* w;
        QRect rect;
        bool visible, enabled;
    };
    const Case cases[] = {
        {f.StringGrid1, {11, 195, 420, 288}, true, true}, {f.StringGrid2, {9, 193, 422, 289}, false, true},
        {f.GroupBox6, {206, 2, 219, 151}, true, true},    {f.Button7, {9, 122, 96, 22}, true, false},
        {f.Button8, {99, 16, 86, 22}, true, false},       {f.Button11, {112, 122, 97, 22}, true, false},
        {f.GroupBox2, {198, 2, 234, 183}, false, true},   {f.RadioGroup1, {144, 115, 81, 54}, false, true},
        {f.GroupBox1, {8, 2, 177, 90}, true, true},       {f.Button3, {13, 17, 69, 21}, true, false},
        {f.Button4, {93, 17, 69, 22}, true, false},       {f.Button1, {6, 16, 69, 22}, true, true},
        {f.Button2, {86, 15, 69, 22}, true, false},       {f.RadioGroup6, {96, 93, 89, 92}, true, true},
        {f.Button5, {8, 65, 67, 21}, true, true},         {f.Button6, {96, 162, 90, 22}, false, true},
        {f.RadioGroup3, {96, 93, 89, 66}, false, true},   {f.Button9, {199, 162, 114, 22}, false, false},
        {f.Button10, {327, 161, 104, 23}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.w->geometry(), c.rect) << c.w->metaObject()->className();
        EXPECT_EQ(c.w->isVisible(), c.visible) << c.rect.x() << "," << c.rect.y();
        EXPECT_EQ(c.w->isEnabled(), c.enabled) << c.rect.x() << "," << c.rect.y();
    }
    EXPECT_EQ(f.UpDown1->max(), 82);
    EXPECT_EQ(f.UpDown2->max(), 46);
    EXPECT_EQ(f.UpDown3->max(), 83);
    EXPECT_TRUE(f.Timer2->isActive());
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_FALSE(f.Form2->isVisible());

    // The 128x64 variant moves the grid, grows RadioGroup1 and raises two of the limits. It also
    // sets separateLog, and switching back to 84x48 does not clear it.
    f.SetDisplay128x64();
    EXPECT_EQ(f.StringGrid1->geometry(), QRect(29, 211, 384, 256));
    EXPECT_EQ(f.RadioGroup1->geometry(), QRect(144, 109, 81, 60));
    EXPECT_EQ(f.UpDown1->max(), 126);
    EXPECT_EQ(f.UpDown3->max(), 127);
    EXPECT_TRUE(f.config.separateLog);
    f.SetDisplay84x48();
    EXPECT_TRUE(f.config.separateLog);  // the small variant leaves the flag alone
    EXPECT_EQ(f.StringGrid1->geometry(), QRect(11, 195, 420, 288));
}

// Each view shows and hides a fixed set of controls. Only those the table changes are checked
// here.
TEST_F(ShellTest, ViewsFollowTheVisibilityTable) {
    TForm1 f;
    f.show();
    f.setView(TForm1::View::Screen);
    EXPECT_TRUE(f.StringGrid1->isVisible());
    EXPECT_FALSE(f.GroupBox6->isVisible());
    EXPECT_TRUE(f.GroupBox2->isVisible());
    EXPECT_FALSE(f.RadioGroup6->isVisible());
    EXPECT_TRUE(f.RadioGroup3->isVisible());
    EXPECT_TRUE(f.Button6->isVisible());
    EXPECT_FALSE(f.Button9->isVisible());
    f.setView(TForm1::View::Log);
    EXPECT_FALSE(f.StringGrid1->isVisible());
    EXPECT_TRUE(f.StringGrid2->isVisible());
    EXPECT_TRUE(f.GroupBox6->isVisible());
    EXPECT_FALSE(f.GroupBox2->isVisible());
    EXPECT_FALSE(f.RadioGroup3->isVisible());
    EXPECT_TRUE(f.Button9->isVisible());
    EXPECT_TRUE(f.Button10->isVisible());
}

// Creation order differs from the expected order on purpose, so the test proves sorting and not
// directory order.
TEST_F(ShellTest, PortListReadsThePortDirectory) {
    addPort("COM7");
    addPort("COM12");
    addPort("COM3");
    // The link's target does not exist, so COM5 must be left out.
    ASSERT_TRUE(QFile::link("/nonexistent-device", portDir.filePath("COM5")));
    QFile plain(portDir.filePath("COM6"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));  // a regular file is no port
    plain.close();
    TForm1 f;
    f.show();
    QStringList listed;
    for (int i = 0; i < f.ComboBox4->count(); ++i) listed << f.ComboBox4->itemText(i);
    const int i12 = listed.indexOf("COM12"), i3 = listed.indexOf("COM3"), i7 = listed.indexOf("COM7");
    ASSERT_GE(i12, 0);
    ASSERT_GE(i3, 0);
    ASSERT_GE(i7, 0);
    // As text, "COM12" < "COM3" < "COM7", because the first differing characters are '1' < '3' <
    // '7'.
    EXPECT_LT(i12, i3);  // sorted as text
    EXPECT_LT(i3, i7);
    EXPECT_FALSE(listed.contains("COM5"));
    EXPECT_FALSE(listed.contains("COM6"));

    // With the whole directory gone, a refresh must drop entries that were listed before.
    QDir(portDir.path()).removeRecursively();
    f.ComboBox4DropDown();
    EXPECT_FALSE(f.ComboBox4->findText("COM7") >= 0);
}

// A store that cannot be written: each choice the window stores is told in an error box
// naming its value, and the choice itself stays applied.
TEST_F(ShellTest, FailedPreferenceWriteIsToldInAnErrorBox) {
    TForm1 f;
    f.show();
    // A folder where the store's file should be makes every write fail.
    QSettings probe("Brask", "Vorkal");
    const QString file = probe.fileName();
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    struct Case {
        const char* what;
        std::function<void()> choose;
        const char* text;
    };
    const Case cases[] = {
        {"language",
         [&f] {
             // RadioGroup6's signals are blocked while the index is set, so only the explicit
             // RadioGroup6Click call below reacts to the new index.
             const QSignalBlocker quiet(f.RadioGroup6);
             f.RadioGroup6->setItemIndex(1);
             f.RadioGroup6Click();
         },
         "Failed to set data for 'Lang'"},
        {"PC speed",
         [&f] {
             f.ComboBox2->setCurrentIndex(3);
             f.ComboBox2Change();
         },
         "Failed to set data for 'Speed'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so messages() holds only this choice's box.
        scripted.shown.clear();
        c.choose();
        // Exactly one box must appear, naming the key that failed. Its icon and title are checked
        // next.
        ASSERT_EQ(scripted.messages(), QStringList{c.text});
        EXPECT_EQ(scripted.shown[0].icon, MsgIcon::Error);
        EXPECT_EQ(scripted.shown[0].title, QApplication::applicationDisplayName());
    }
    // Polish captions and index 3 show that both choices took effect although neither could be
    // stored.
    EXPECT_EQ(f.Button3->text(), "Pobierz");  // the language was applied before the write
    EXPECT_EQ(f.ComboBox2->currentIndex(), 3);
}
