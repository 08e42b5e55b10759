// The command line and the progress line: parsed options, usage errors with their exit
// code, the help of every command, and the bar a terminal shows.

#include <QRegularExpression>

#include "cli_fixture.h"
#include "cli_options.h"
#include "polish_texts_scope.h"
#include "terminal_progress.h"

using namespace vorkal::cli;
using vorkal::testing::CliRun;
using vorkal::testing::CliTest;
using vorkal::testing::Describe;
using vorkal::testing::PolishTextsScope;

// The command is a word list, so "log download" fills two entries and the rest become arguments.
// "com12" in lower case still gives comNumber 12. 9600 is stored as index 3, the fourth speed.
// "--lang pl" sets polish. Each flag that is not given stays false.
TEST(CliOptions, ParsesCommandsArgumentsAndOptions) {
    const ParseResult r = ParseCommandLine(
        {"log", "download", "out.kml", "--extruded", "--port", "com12", "--speed", "9600", "--lang", "pl", "--quiet"});
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.options.command, (QStringList{"log", "download"}));
    EXPECT_EQ(r.options.arguments, QStringList{"out.kml"});
    EXPECT_EQ(r.options.comNumber, 12);
    EXPECT_EQ(r.options.speedIndex, 3);
    EXPECT_TRUE(r.options.extruded && r.options.polish && r.options.quiet);
    EXPECT_FALSE(r.options.yes || r.options.noBackup || r.options.json || r.options.wait || r.options.each);
    // --each and --wait are both accepted on flash, so flash counts as one of the display commands
    // that --wait requires.
    const ParseResult each = ParseCommandLine({"flash", "a.hex", "--yes", "--each", "--wait"});
    ASSERT_TRUE(each.error.isEmpty()) << each.error.toStdString();
    EXPECT_TRUE(each.options.each && each.options.wait);
}

// Each case pairs an argument list with a fragment its error must contain, so the wording around
// the fragment may change. Ports are accepted only from COM1 to COM255. --port and --device both
// name the port, so giving both is "twice". receive takes exactly one file.
TEST(CliOptions, RefusesWhatNoCommandTakes) {
    struct Case {
        QStringList args;
        const char* error;
    } cases[] = {
        {{}, "no command"},
        {{"frobnicate"}, "unknown command"},
        {{"log", "erase"}, "unknown command"},
        {{"receive"}, "receive FILE.set"},
        {{"receive", "a.set", "b.set"}, "receive FILE.set"},
        {{"info", "--port", "COM0"}, "COM1 .. COM255"},
        {{"info", "--port", "COM256"}, "COM1 .. COM255"},
        {{"info", "--port", "ttyUSB0"}, "COM1 .. COM255"},
        {{"info", "--port"}, "needs a value"},
        {{"info", "--speed", "115200"}, "--speed is"},
        {{"info", "--lang", "de"}, "--lang is"},
        {{"info", "--bogus"}, "unknown option"},
        {{"info", "--port", "COM3", "--device", "/dev/ttyS0"}, "twice"},
        {{"info", "--each"}, "--each works with flash, send and receive"},
        {{"log", "clear", "--yes", "--each"}, "--each works with flash, send and receive"},
        {{"ports", "--wait"}, "--wait works with the display commands"},
    };
    for (const Case& c : cases) {
        const ParseResult r = ParseCommandLine(c.args);
        // A command line that parses leaves the error empty, and an empty error contains no
        // fragment, so an accepted case fails here too.
        EXPECT_TRUE(r.error.contains(c.error)) << c.args.join(' ').toStdString() << " -> " << r.error.toStdString();
    }
}

TEST(CliOptions, PolishLeavesNoEnglishInHelpOrErrors) {
    // A line the Polish help shares with the English one can only be a command's usage
    // without a placeholder ("  log clear --yes"); anything else was left untranslated.
    const QStringList names{"ports", "info", "receive", "send", "defaults", "set-baud", "log", "flash"};
    // The empty list is the general help, without a command.
    for (const QStringList& command : {QStringList{}, {"ports"}, {"info"}, {"receive"}, {"send"}, {"defaults"},
                                       {"set-baud"}, {"log", "download"}, {"log", "clear"}, {"flash"}}) {
        const QStringList english = HelpText(command).split('\n');
        // Only the Polish text is built inside the scope. The English lines above are built after
        // the previous scope has restored English.
        const QString polish = [&] {
            const PolishTextsScope inPolish;
            return HelpText(command);
        }();
        EXPECT_TRUE(polish.startsWith(QString::fromUtf8("użycie: vorkal-cli"))) << polish.toStdString();
        for (const QString& line : polish.split('\n')) {
            // Blank lines, and lines that appear only in Polish, need no check.
            if (line.trimmed().isEmpty() || !english.contains(line)) continue;
            // A shared line passes only as an indented usage line: it begins with a command name,
            // has letters, and has no run of three capitals such as FILE or COM. "  log clear
            // --yes" passes this way, and "  receive FILE.set" fails.
            const bool usage = line.startsWith("  ") && names.contains(line.trimmed().section(' ', 0, 0)) &&
                               line.toUpper() != line.toLower() && !line.contains(QRegularExpression("[A-Z]{3,}"));
            EXPECT_TRUE(usage) << "untranslated: " << line.toStdString();
        }
    }
    // The language counts wherever it stands among the arguments.
    struct Case {
        QStringList args;
        const char* error;
    } cases[] = {
        {{"info", "--bogus", "--lang", "pl"}, "nieznana opcja --bogus"},
        {{"--lang", "pl", "frobnicate"}, "nieznane polecenie frobnicate"},
        {{"--lang", "pl", "receive"}, "użycie: vorkal-cli receive PLIK.set"},
        {{"info", "--speed", "1", "--lang", "pl"}, "--speed to 57600"},
        {{"--lang", "pl"}, "nie podano polecenia"},
    };
    for (const Case& c : cases) {
        // vorkal-cli installs what PolishAsked finds before it parses the rest.
        EXPECT_TRUE(PolishAsked(c.args)) << c.args.join(' ').toStdString();
        // The scope takes what PolishAsked returned, the same way the program installs the
        // language before parsing.
        const PolishTextsScope language(PolishAsked(c.args));
        const ParseResult r = ParseCommandLine(c.args);
        // polish is set even when the parse ends in an error, so the error itself comes out in
        // Polish.
        EXPECT_TRUE(r.options.polish) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error)))
            << c.args.join(' ').toStdString() << " -> " << r.error.toStdString();
    }
}

// With width 10 the bar fills position*10/maximum cells. The byte count is position*stepBytes of
// maximum*stepBytes, and stepBytes 0 drops it. The time left is
// elapsed*(maximum-position)/position. For example, 16 of 64 after 1000 ms gives 2 cells, 25%,
// 256/1024 and 1000*48/16 = 3000 ms, shown as 0:03. 32 of 64 after 90000 ms leaves 1:30. No time
// is shown at position 0 or at 100%. A maximum of 0 shows 0% and an empty bar rather than dividing
// by it.
TEST(CliOptions, BarShowsPercentBytesAndTimeLeft) {
    struct Case {
        int position, maximum, stepBytes;
        qint64 elapsedMs;
        bool polish;
        const char* expected;
    } cases[] = {
        {0, 64, 16, 0, false, "[..........]   0%  0/1024 bytes"},
        {16, 64, 16, 1000, false, "[##........]  25%  256/1024 bytes  0:03 left"},
        {32, 64, 0, 90000, false, "[#####.....]  50%  1:30 left"},
        {64, 64, 16, 5000, false, "[##########] 100%  1024/1024 bytes"},
        {3, 0, 16, 10, false, "[..........]   0%  48/0 bytes"},
        {16, 64, 16, 1000, true, "[##........]  25%  256/1024 bajtów  pozostało 0:03"},
    };
    for (const Case& c : cases) {
        const PolishTextsScope language(c.polish);
        // The last argument is the bar's width in cells.
        EXPECT_EQ(TerminalProgress::BarLine(c.position, c.maximum, c.stepBytes, c.elapsedMs, 10),
                  QString::fromUtf8(c.expected));
    }
}

TEST(CliOptions, LinesStylePrintsEveryTenthOnceAndMessagesOnTheirOwnLine) {
    char* text = nullptr;
    size_t size = 0;
    // open_memstream collects everything written to out in a malloc'ed buffer. text and size are
    // valid only after a flush or fclose.
    FILE* out = open_memstream(&text, &size);
    {
        // The inner block ends the progress object before out is closed, so anything it writes
        // when it ends lands in the buffer.
        TerminalProgress progress(TerminalProgress::Style::Lines, out);
        int shown = 0;
        progress.onShow = [&] { ++shown; };
        // Showing once sets the maximum to 64 and prints 0%. onShow counts shows, not steps.
        progress.showProgress(64);
        // 70 steps cross every tenth of 64 once. The eleven lines run from 0% to 100% with no
        // repeats, and the position stays clamped at 64.
        for (int i = 0; i < 70; ++i) progress.stepProgress();  // beyond the maximum: stays at 100
        // The message's \r\n comes out as a plain newline, on lines apart from the percentages.
        progress.showMessage("Error\r\nRead timeout");
        progress.hideProgress();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(progress.progressPosition(), 64);
    }
    // The buffer is read only after fclose, which writes the final text and size.
    std::fclose(out);
    const QString printed = QString::fromUtf8(text, qsizetype(size));
    std::free(text);
    EXPECT_EQ(printed, "0%\n10%\n20%\n30%\n40%\n50%\n60%\n70%\n80%\n90%\n100%\nError\nRead timeout\n");
}

// Commands that overwrite the display (defaults, log clear, flash) refuse to run without --yes.
// That refusal counts as a usage error: exit code 2, the reason on standard error, and nothing on
// standard output.
TEST_F(CliTest, UsageErrorsExitWithTwoAndNameTheProblem) {
    struct Case {
        QStringList args;
        const char* said;
    } cases[] = {
        {{"defaults"}, "--yes"},       {{"log", "clear"}, "--yes"},
        {{"flash", "x.hex"}, "--yes"}, {{"receive"}, "usage: vorkal-cli receive"},
        {{"sing"}, "unknown command"},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args, false);
        EXPECT_EQ(r.exitCode, 2) << Describe(r);
        EXPECT_TRUE(r.err.contains(c.said)) << Describe(r);
        EXPECT_TRUE(r.out.isEmpty()) << Describe(r);
    }
    // No port given and none stored.
    const CliRun r = run({"info"}, false);
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    EXPECT_TRUE(r.err.contains("--port COMn")) << Describe(r);
}

TEST_F(CliTest, HelpListsEveryCommandAndTheExitCodes) {
    const CliRun all = run({"--help"}, false);
    ASSERT_EQ(all.exitCode, 0) << Describe(all);
    // Each usage line in the general help is indented by two spaces, and the check adds that
    // indent.
    for (const char* command : {"ports", "info", "receive FILE.set", "send FILE.set", "defaults --yes", "set-baud BAUD",
                                "log download OUT", "log clear --yes", "flash FIRMWARE.hex --yes"})
        EXPECT_TRUE(all.out.contains(QString("  ") + command)) << command;
    for (const char* code : {"  2    usage", "  3    port", "  4    display", "  5    file", "  130  cancelled"})
        EXPECT_TRUE(all.out.contains(code)) << code;

    for (const QStringList& command :
         {QStringList{"send"}, {"log", "download"}, {"flash"}, {"set-baud"}, {"ports"}, {"defaults"}}) {
        // Each command's own help exits 0 and begins with its usage line.
        const CliRun r = run(command + QStringList{"--help"}, false);
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
        EXPECT_TRUE(r.out.startsWith("usage: vorkal-cli " + command.join(' '))) << Describe(r);
    }
    // What set-baud does to the next call must be found where a script writer looks.
    const QString setBaud = run({"set-baud", "--help"}, false).out.simplified();
    EXPECT_TRUE(setBaud.contains("Without --speed the new speed is also stored as the PC's speed")) << setBaud.toStdString();
    EXPECT_TRUE(setBaud.contains("gives --speed to each call")) << setBaud.toStdString();
}

TEST_F(CliTest, PolishReachesTheNotesErrorsHelpAndResults) {
    struct Case {
        QStringList args;
        int exitCode;
        const char* said;  // on standard error, or on standard output for help
        const char* english;
    } cases[] = {
        {{"defaults"}, 2, "Dodaj --yes, aby kontynuować.", "Add --yes"},
        {{"flash", "x.hex"}, 2, "flash nadpisuje oprogramowanie wyświetlacza.", "overwrites"},
        {{"sing"}, 2, "(vorkal-cli --help wypisuje polecenia)", "lists the commands"},
        {{"--help"}, 0, "Kody wyjścia:", "Exit codes"},
    };
    for (const Case& c : cases) {
        // --lang pl comes last here, after the command. The English fragment must be missing from
        // both streams.
        const CliRun r = run(c.args + QStringList{"--lang", "pl"}, false);
        EXPECT_EQ(r.exitCode, c.exitCode) << Describe(r);
        EXPECT_TRUE((r.out + r.err).contains(QString::fromUtf8(c.said))) << Describe(r);
        EXPECT_FALSE((r.out + r.err).contains(c.english)) << Describe(r);
    }
    startDisplay();
    const QString received = file("r.set");
    // The receive makes a configuration file for the send. It stays in English and quiet, so only
    // the send's output is checked.
    ASSERT_EQ(run({"receive", received, "--quiet"}).exitCode, 0);
    const CliRun sent = run({"send", received, "--lang", "pl"});
    ASSERT_EQ(sent.exitCode, 0) << Describe(sent);
    // The send's first output line is its backup note, in Polish, naming the fixture's backup
    // folder.
    EXPECT_TRUE(sent.out.startsWith(QString::fromUtf8("kopia zapasowa: ") + backupFolder())) << Describe(sent);
}
