/*
 * Parses the command line of vorkal-cli into Options and builds its help texts from one table of
 * commands. Each command's name, argument count, usage line and description sit in kCommands. They
 * are only marked for translation in the context "Cli" and are translated when a text is built, so
 * the translator installed at that moment picks the language. ParseCommandLine walks the arguments
 * once, setting flags and option values and collecting every other word. It then splits those
 * words into command and arguments and checks them against the table and the allowed option
 * combinations. The first problem found ends the parse, with its message in ParseResult.error.
 */
#include "cli_options.h"

#include <array>

#include "program_texts.h"

namespace vorkal::cli {

namespace {

// A speed index is a position in this list, so the order matters: 57600 is index 0 and 4800 is
// index 4.
constexpr std::array<int, 5> kBauds = {57600, 38400, 19200, 9600, 4800};

// One entry per command, used both for the help texts and for checking the words the parse
// collected.
struct CommandHelp {
    const char* name;
    int arguments;  // how many the command takes
    const char* usage;  // texts to translate in the context "Cli"
    const char* text;
};

// The help lists commands in this order. Two-word names such as "log download" match because
// FindCommand joins the command words with one space.
const CommandHelp kCommands[] = {
    {"ports", 0, QT_TRANSLATE_NOOP("Cli", "ports [--json]"),
     QT_TRANSLATE_NOOP("Cli",
                       "List the serial ports as the window's port list shows them, with the device\n"
                       "and the USB adapter (maker, product, serial number) behind each.\n")},
    {"info", 0, QT_TRANSLATE_NOOP("Cli", "info [--json]"),
     QT_TRANSLATE_NOOP("Cli",
                       "Connect and print the display's firmware version, variant, whether it keeps its\n"
                       "log in memory of its own, and the speed. With --json the version stands alone\n"
                       "and the variant mark of the version line (\"+\", \"*\" or none) has a field of\n"
                       "its own, \"variantMark\".\n")},
    {"receive", 1, QT_TRANSLATE_NOOP("Cli", "receive FILE.set"),
     QT_TRANSLATE_NOOP("Cli", "Read the display's configuration into a settings file.\n")},
    {"send", 1, QT_TRANSLATE_NOOP("Cli", "send FILE.set [--no-backup]"),
     QT_TRANSLATE_NOOP("Cli",
                       "Write a settings file to the display. What the display held is read and kept\n"
                       "as a backup first (in backups/ of the program's data folder); when that read or\n"
                       "the backup fails, nothing is sent. --no-backup skips the backup.\n")},
    {"defaults", 0, QT_TRANSLATE_NOOP("Cli", "defaults --yes [--no-backup]"),
     QT_TRANSLATE_NOOP("Cli",
                       "Load the factory settings into the display (after a backup, as for send) and\n"
                       "reset it. It restarts at the speed of the factory settings.\n")},
    {"set-baud", 1, QT_TRANSLATE_NOOP("Cli", "set-baud BAUD"),
     QT_TRANSLATE_NOOP("Cli",
                       "Change the display's speed to BAUD (57600, 38400, 19200, 9600 or 4800) and\n"
                       "check that it answers at the new speed.\n"
                       "Without --speed the new speed is also stored as the PC's speed, as the window's\n"
                       "speed list does: the window and every later vorkal-cli call without --speed use\n"
                       "it. A loop over several displays at the old speed therefore gives --speed to\n"
                       "each call, which leaves the stored speed alone.\n")},
    {"log download", 1, QT_TRANSLATE_NOOP("Cli", "log download OUT [--extruded]"),
     QT_TRANSLATE_NOOP("Cli",
                       "Download the flight log and save it; the extension picks the format: .txt\n"
                       "(text), .kml (KML track; --extruded draws it down to the ground) or .gpx.\n")},
    {"log clear", 0, QT_TRANSLATE_NOOP("Cli", "log clear --yes"),
     QT_TRANSLATE_NOOP("Cli", "Erase every flight recorded in the display.\n")},
    {"flash", 1, QT_TRANSLATE_NOOP("Cli", "flash FIRMWARE.hex --yes"),
     QT_TRANSLATE_NOOP("Cli",
                       "Update the display's firmware from an Intel HEX file through its boot loader:\n"
                       "the file is read and checked before the port is opened, then the display is\n"
                       "identified and the image programmed and verified. A display that no longer\n"
                       "answers because it waits in its boot loader (after a failed update) is\n"
                       "updated all the same. Once the display is identified, the update cannot be\n"
                       "stopped: Ctrl+C then only says so, and the update runs to its end.\n")},
};

// Exact match only. "log" alone or "log Download" finds nothing, and the caller reports it as an
// unknown command.
const CommandHelp* FindCommand(const QStringList& words) {
    const QString name = words.join(' ');
    for (const CommandHelp& c : kCommands)
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

// QT_TRANSLATE_NOOP only marks the usage text for translation, so the translation happens here,
// each time a text is built.
QString UsageOf(const CommandHelp& c) { return QCoreApplication::translate("Cli", c.usage); }

// Shared by the general help and by the help of every command, and appended after the command list
// or after the command's own text.
const char kCommon[] =
    QT_TRANSLATE_NOOP("Cli",
                      "Options:\n"
                      "  --port COMn      the port (default: the one the window opened last)\n"
                      "  --device PATH    the port by its device, e.g. /dev/ttyUSB0\n"
                      "  --speed BAUD     the PC's speed (default: the window's stored speed, else 57600)\n"
                      "  --quiet          no progress on standard error\n"
                      "  --wait           wait for the port to appear (an adapter plugged in) first\n"
                      "  --each           flash, send and receive: wait for a display on the port (without\n"
                      "                   --port or --device: on any port that appears), do the command,\n"
                      "                   wait for it to be unplugged, and so on for every display until\n"
                      "                   Ctrl+C; receive numbers its files (FILE-1.set, FILE-2.set, ...).\n"
                      "                   Ends with a count of the displays done and failed, and exit\n"
                      "                   code 0 only when none failed.\n"
                      "  --lang pl        Polish texts (default English)\n"
                      "  --log FILE       a trace for a report: every line in and out with its time,\n"
                      "                   each state change and each error (FILE.1 keeps the part before)\n"
                      "  --help           help, also after a command\n"
                      "\n"
                      "Progress goes to standard error: a bar with percent, bytes and time left on a\n"
                      "terminal, plain percent lines otherwise. Results go to standard output.\n"
                      "Ctrl+C cancels the running transfer as the window's Cancel does and closes the port;\n"
                      "a firmware update that has identified the display and a load of the factory\n"
                      "settings are never stopped.\n"
                      "\n"
                      "Exit codes:\n"
                      "  0    done\n"
                      "  2    usage error\n"
                      "  3    port error (cannot open, no permission, held by another program, gone)\n"
                      "  4    display error (no answer, time-out, refused block, firmware the boot\n"
                      "       loader refuses or that fails verification)\n"
                      "  5    file error (cannot read or write, not a settings file for this display,\n"
                      "       not the display's firmware)\n"
                      "  130  cancelled with Ctrl+C\n");

}  // namespace

// Maps a baud to its position in kBauds, e.g. 19200 gives 2. A baud not in the list, such as
// 115200 or 0, gives nullopt.
std::optional<int> SpeedIndexOfBaud(int baud) {
    for (size_t i = 0; i < kBauds.size(); ++i)
        if (kBauds[i] == baud) return int(i);
    return std::nullopt;
}

// Any index outside 0..4, e.g. -1 or 5, falls back to 57600 instead of reading past the list.
int BaudOfSpeedIndex(int index) { return index >= 0 && index < int(kBauds.size()) ? kBauds[size_t(index)] : 57600; }

// With a known command the help shows that command's usage and text, then the options. An empty or
// unknown command gets the general usage and the list of every usage line.
QString HelpText(const QStringList& command) {
    const QString common = QCoreApplication::translate("Cli", kCommon);
    if (const CommandHelp* c = FindCommand(command))
        return QCoreApplication::translate("Cli", "usage: vorkal-cli %1 [options]\n\n%2\n%3")
            .arg(UsageOf(*c), QCoreApplication::translate("Cli", c->text), common);
    QString text = QCoreApplication::translate("Cli",
                                               "usage: vorkal-cli COMMAND [ARGUMENTS] [options]\n"
                                               "The Vorkal display's commands without a window.\n\nCommands:\n");
    for (const CommandHelp& c : kCommands) text += QString("  %1\n").arg(UsageOf(c));
    return text + "\n" + common;
}

// Scans adjacent pairs, so a trailing "--lang" without a value never counts. A "--lang pl"
// anywhere gives true, even behind an argument the parse later rejects.
bool PolishAsked(const QStringList& args) {
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--lang" && args[i + 1] == "pl") return true;
    return false;
}

ParseResult ParseCommandLine(const QStringList& args) {
    ParseResult r;
    Options& o = r.options;
    // Also when a complaint stops the parse before the option is reached.
    o.polish = PolishAsked(args);
    QStringList words;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument whatever it is and steps i past it, so "--port --quiet" reads
        // "--quiet" as the port and fails there. When no argument follows, it sets the error
        // naming the option.
        auto value = [&](QString* out) {
            if (i + 1 >= args.size()) {
                r.error = QCoreApplication::translate("Cli", "%1 needs a value").arg(a);
                return false;
            }
            *out = args[++i];
            return true;
        };
        QString v;
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--json") o.json = true;
        else if (a == "--quiet" || a == "-q") o.quiet = true;
        else if (a == "--yes") o.yes = true;
        else if (a == "--no-backup") o.noBackup = true;
        else if (a == "--extruded") o.extruded = true;
        else if (a == "--wait") o.wait = true;
        else if (a == "--each") o.each = true;
        else if (a == "--port") {
            if (!value(&v)) return r;
            bool ok = false;
            // "COM7" and "com7" both give 7. "7" leaves ok false and "COM0" gives 0, and each
            // fails the range check below.
            const int n = v.startsWith("COM", Qt::CaseInsensitive) ? v.mid(3).toInt(&ok) : 0;
            if (!ok || n < 1 || n > 255) {
                r.error = QCoreApplication::translate("Cli", "--port takes COM1 .. COM255, not %1").arg(v);
                return r;
            }
            o.comNumber = n;
        } else if (a == "--device") {
            if (!value(&o.devicePath)) return r;
        } else if (a == "--log") {
            if (!value(&o.logFile)) return r;
        } else if (a == "--speed") {
            if (!value(&v)) return r;
            // A value that is not a number converts to 0, which is not in kBauds, so it gets the
            // same complaint as an unlisted speed.
            o.speedIndex = SpeedIndexOfBaud(v.toInt());
            if (!o.speedIndex) {
                r.error =
                    QCoreApplication::translate("Cli", "--speed is 57600, 38400, 19200, 9600 or 4800, not %1").arg(v);
                return r;
            }
        } else if (a == "--lang") {
            if (!value(&v)) return r;
            if (v != "pl" && v != "en") {
                r.error = QCoreApplication::translate("Cli", "--lang is en or pl, not %1").arg(v);
                return r;
            }
            // A later "--lang en" sets polish back to false, overriding what PolishAsked found
            // earlier.
            o.polish = v == "pl";
        } else if (a.startsWith('-') && a.size() > 1) {
            r.error = QCoreApplication::translate("Cli", "unknown option %1").arg(a);
            return r;
        } else {
            // Words keep their order whatever options stand between them, e.g. "log --quiet
            // download out.txt" still yields log, download, out.txt.
            words << a;
        }
    }
    // Checked after the loop, so the order of --port and --device on the line does not matter.
    if (o.comNumber && !o.devicePath.isEmpty()) {
        r.error = QCoreApplication::translate("Cli", "--port and --device name the port twice: give one");
        return r;
    }
    // "--help" with no command is no error; the caller then shows the general help.
    if (words.isEmpty()) {
        if (!o.help) r.error = QCoreApplication::translate("Cli", "no command given");
        return r;
    }
    // "log" takes one more word into the command: "log download out.kml" gives the command log
    // download and the argument out.kml.
    const int nameWords = words[0] == "log" ? 2 : 1;
    o.command = words.mid(0, nameWords);
    o.arguments = words.mid(nameWords);
    const CommandHelp* c = FindCommand(o.command);
    if (!c) {
        r.error = QCoreApplication::translate("Cli", "unknown command %1").arg(o.command.join(' '));
        return r;
    }
    // Help for a known command is given before its arguments are counted, so "send --help" needs
    // no file.
    if (o.help) return r;
    const QString name = o.command.join(' ');
    if (o.each && name != "flash" && name != "send" && name != "receive") {
        r.error = QCoreApplication::translate("Cli", "--each works with flash, send and receive");
        return r;
    }
    if (o.wait && name == "ports") {
        r.error = QCoreApplication::translate("Cli", "--wait works with the display commands, not with ports");
        return r;
    }
    // The count must match exactly, e.g. "receive" with no file or with two files gets the usage
    // line of receive.
    if (o.arguments.size() != c->arguments) {
        r.error = QCoreApplication::translate("Cli", "usage: vorkal-cli %1").arg(UsageOf(*c));
        return r;
    }
    return r;
}

}  // namespace vorkal::cli
