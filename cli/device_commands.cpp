// The commands that talk to a display: info, receive, send, defaults, set-baud, the log
// download and clear, and the firmware update.

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cstdio>

#include "atomic_file.h"
#include "background_write.h"
#include "byte_port.h"
#include "commands.h"
#include "display_backup.h"
#include "display_backup_keeper.h"
#include "display_link.h"
#include "display_session.h"
#include "error_texts.h"
#include "firmware_update.h"
#include "layout_editor.h"
#include "log_export.h"
#include "log_table.h"
#include "preferences.h"
#include "program_texts.h"
#include "settings_file.h"
#include "trace_log.h"

namespace vorkal::cli {

namespace {

void PrintResult(const QString& text) {
    TraceShown("result:", text);
    std::fputs((text + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QString VariantName(DisplayVariant variant) { return variant == DisplayVariant::D128x64 ? "128x64" : "84x48"; }
QString VariantName(const ConfigImage& config) { return VariantName(config.variant()); }

// The stored speed follows the display when the speed came from the store, as the
// window's speed list does; a speed given on the command line stays the caller's.
void StoreSpeed(DisplayLink& link, int index) {
    if (link.speedFromOptions()) return;
    const PreferenceWrite written = Preferences::writeSpeed(index);
    if (!written.ok()) PrintError(written.text());
}

// Keeps what the display holds as a backup before it is overwritten, as the window does.
// A display that cannot be read gets nothing sent; --no-backup is the way past that.
// `backupPath`: the file written; a write that then fails or is cancelled names it as the
// way back. It stays empty without a backup.
int BackupDisplay(const Options& options, DisplayLink& link, QString* backupPath) {
    if (options.noBackup) return kExitOk;
    DisplaySession& session = link.session();
    link.progress().setProgressCaption(QCoreApplication::translate("Cli", "Reading the display for a backup..."));
    link.progress().setStepBytes(kConfigBlockSize);
    // The same read-then-write as the window's: the display is read first, its bytes
    // that a small display does not exchange stay as the program has them.
    DisplayBackupKeeper keeper(link.config(), [&session](std::array<uint8_t, kImageSize>& image) {
        return session.readConfigurationInto(image);
    });
    const BackupOutcome backup = keeper.backUp();
    link.progress().setProgressCaption(QString());
    if (!backup.ok() && backup.kind() == BackupFailure::ReadFailed) {
        const int code = link.failureExitCode();
        if (code == kExitCancelled) {
            PrintError(QCoreApplication::translate(
                "Cli", "The read of the display for a backup was cancelled; nothing was sent."));
            return code;
        }
        PrintError(
            QCoreApplication::translate("Cli", "The display could not be read for a backup:\r\n%1").arg(backup.text()) +
            "\n" + QCoreApplication::translate("Cli", "Nothing was sent; --no-backup writes without a backup."));
        return code;
    }
    if (!backup.ok()) {
        PrintError(QCoreApplication::translate("Cli", "The backup of the display could not be written to %1, so nothing was sent.")
                       .arg(backup.path) +
                   "\n" + backup.text());
        return kExitFile;
    }
    PrintResult(QCoreApplication::translate("Cli", "backup: ") + backup.path);
    *backupPath = backup.path;
    return kExitOk;
}

// Reads a settings file as Import does; prints why it is refused.
bool ReadSettingsFile(const QString& fileName, QByteArray* bytes) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        PrintError(
            QCoreApplication::translate("Cli", "Cannot read the file %1:\n%2").arg(fileName, file.errorString()));
        return false;
    }
    const qint64 size = file.size();
    if (!IsSettingsFileSize(size)) {
        PrintError(QCoreApplication::translate("Cli",
                                               "The file %1 is not a settings file: it has %2 bytes.\n"
                                               "Settings files have 512, 8704 or 33792 bytes.")
                       .arg(fileName)
                       .arg(size));
        return false;
    }
    *bytes = file.read(size);
    if (bytes->size() != size) {
        PrintError(QCoreApplication::translate("Cli", "Cannot read the file %1:\n%2")
                       .arg(fileName, file.error() != QFileDevice::NoError
                                          ? file.errorString()
                                          : QCoreApplication::translate("Cli", "The file is shorter than its size.")));
        return false;
    }
    if (!SettingsFileHasLayouts(*bytes)) {
        PrintError(QCoreApplication::translate("Cli", "The file %1 holds no screen layout.").arg(fileName));
        return false;
    }
    return true;
}

// The display's configuration into the program's image, for the commands that write
// part of it back (the log kept in the configuration, and its header block).
// After a write of the display that failed once its backup was made: the message said
// where the backup is; this says how to put it back from here.
int WithWayBack(int code, const QString& backupPath) {
    if (code != kExitOk && !backupPath.isEmpty())
        PrintError(
            QCoreApplication::translate("Cli", "vorkal-cli send %1 puts back what the display held.").arg(backupPath));
    return code;
}

// What a display left in its boot loader by a failed update needs, from a terminal:
// `firmwareTouched`: the program command went out, so the old firmware may be gone.
QString StrandedDisplayNote(bool firmwareTouched) {
    if (firmwareTouched)
        return QCoreApplication::translate(
            "Cli",
            "The display is waiting in its boot loader; its firmware is incomplete.\n"
            "Run the same vorkal-cli flash command again: it finds the display in its boot loader.");
    return QCoreApplication::translate(
        "Cli",
        "The display may be waiting in its boot loader; its old firmware is intact.\n"
        "Switch the display off and on again to start it, or run vorkal-cli flash again.");
}

// Reads the firmware file into the update's image and checks it, before any port is
// opened: the display is not touched for a file that would be refused. Prints why.
bool CheckFirmwareFile(FirmwareUpdate& update, const QString& fileName) {
    QFile probe(fileName);
    if (QFileInfo(fileName).isDir() || !probe.open(QIODevice::ReadOnly)) {
        PrintError(QCoreApplication::translate("Cli", "Cannot read the file %1:\n%2")
                       .arg(fileName, QFileInfo(fileName).isDir()
                                          ? QCoreApplication::translate("Cli", "It is a folder.")
                                          : probe.errorString()));
        return false;
    }
    probe.close();
    update.image().reset();
    const QString refusal = update.loadFile(fileName).refusal;
    if (refusal.isEmpty()) return true;
    PrintError(refusal + "\n" + QCoreApplication::translate("Cli", "File: %1").arg(fileName));
    return false;
}

int ReceiveInto(DisplayLink& link) {
    link.progress().setStepBytes(kConfigBlockSize);
    return link.exitCodeFor(link.session().receiveConfiguration());
}

}  // namespace

void PrintError(const QString& text) {
    TraceShown("error:", text);
    QString plain = text;
    plain.replace("\r\n", "\n");
    std::fputs((plain.trimmed() + "\n").toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void PrintFileWriteError(const QString& path, const QString& reason) {
    PrintError(QCoreApplication::translate("Cli", "Cannot write the file %1:\n%2").arg(path, reason));
}

bool WriteResultFile(const QString& path, const QByteArray& bytes) {
    QString error;
    if (WriteFileAtomically(path, bytes, &error)) return true;
    PrintFileWriteError(path, error);
    return false;
}

int RunInfo(const Options& options, DisplayLink& link) {
    const DisplaySession& session = link.session();
    // The version line is the version ("v1.23"), then the variant mark: '+' or '*' for
    // a display with log memory of its own, anything else for one without.
    const QByteArray line = session.firmwareVersion();
    const QString version = PrintableVersion(line.left(5)).trimmed();
    const char mark = line.size() > 5 ? line[5] : ' ';
    const QString variantMark = mark == '+' || mark == '*' ? QString(QChar(mark)) : QString();
    const int baud = link.session().port().baudRate();
    if (options.json) {
        const QJsonObject o{{"port", QString("COM%1").arg(link.comNumber())},
                            {"version", version},
                            {"variantMark", variantMark},
                            {"versionLine", PrintableVersion(line)},
                            {"variant", VariantName(link.config())},
                            {"separateLog", link.config().separateLog},
                            {"speed", baud}};
        std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), stdout);
        return kExitOk;
    }
    PrintResult(QCoreApplication::translate("Cli", "Firmware version: ") + version);
    PrintResult(QCoreApplication::translate("Cli", "Display: ") + VariantName(link.config()));
    PrintResult(QCoreApplication::translate("Cli", "Separate log memory: ") +
                (link.config().separateLog ? QCoreApplication::translate("Cli", "yes")
                                           : QCoreApplication::translate("Cli", "no")));
    PrintResult(QCoreApplication::translate("Cli", "Speed: ") +
                QCoreApplication::translate("Cli", "%1 baud").arg(baud));
    return kExitOk;
}

int RunReceive(const Options& options, DisplayLink& link) {
    const QString out = options.arguments[0];
    // The file is written as soon as the last block is in, while the display gets its
    // quiet pause after that answer: nothing goes on the line then, and the sync to the
    // disk takes about as long as the pause.
    BackgroundFileWrite write;
    DisplaySession& session = link.session();
    const QMetaObject::Connection lastBlock = QObject::connect(
        &session, &DisplaySession::allBlocksRead, &session, [&] { write.start(out, SettingsFileBytes(link.config())); },
        Qt::DirectConnection);
    const int code = ReceiveInto(link);
    QObject::disconnect(lastBlock);
    if (code) return code;
    // A port that closed before the command reads nothing and reports nothing: there is
    // no configuration to write.
    if (!write.started()) return link.failureExitCode();
    if (!write.finish()) return kExitFile;
    PrintResult(out);
    return kExitOk;
}

int RunSend(const Options& options, DisplayLink& link) {
    ConfigImage& config = link.config();
    QByteArray bytes;
    if (!ReadSettingsFile(options.arguments[0], &bytes)) return kExitFile;
    ConfigImage probe;
    const DisplayVariant fileVariant = LoadSettingsFile(probe, bytes);
    if (fileVariant != config.variant()) {
        PrintError(QCoreApplication::translate("Cli", "The file %1 is for a %2 display; this display is %3.")
                       .arg(options.arguments[0], VariantName(fileVariant), VariantName(config)));
        return kExitFile;
    }
    QString backupPath;
    if (const int code = BackupDisplay(options, link, &backupPath)) return code;
    // The display's own flag stays: the file's says what the display that made it had.
    const bool separateLog = config.separateLog;
    LoadSettingsFile(config, bytes);
    config.separateLog = separateLog;
    config.configurationLoaded = true;
    link.progress().setStepBytes(kConfigBlockSize);
    return WithWayBack(link.exitCodeFor(link.session().sendConfiguration(backupPath)), backupPath);
}

int RunDefaults(const Options& options, DisplayLink& link) {
    QString backupPath;
    if (const int code = BackupDisplay(options, link, &backupPath)) return code;
    link.progress().setStepBytes(0);
    link.setUnstoppableText(
        QCoreApplication::translate("Cli",
                                    "Loading the factory settings cannot be stopped halfway; it ends by itself "
                                    "in a few seconds."));
    ConfigImage& config = link.config();
    const TransferOutcome error = link.session().loadDefaults(backupPath);
    if (const int code = link.exitCodeFor(error)) return WithWayBack(code, backupPath);
    // The reset display restarts at the speed of the factory image.
    const int index = std::clamp(CorrectSpeedByte(config), 0, 4);
    StoreSpeed(link, index);
    PrintResult(QCoreApplication::translate("Cli", "speed: %1").arg(BaudOfSpeedIndex(index)));
    return kExitOk;
}

int RunSetBaud(const Options& options, DisplayLink& link) {
    const auto index = SpeedIndexOfBaud(options.arguments[0].toInt());
    if (!index) {
        PrintError(QCoreApplication::translate("Cli", "set-baud takes 57600, 38400, 19200, 9600 or 4800, not %1")
                       .arg(options.arguments[0]));
        return kExitUsage;
    }
    link.progress().setStepBytes(0);
    if (!link.session().setBaud(*index, link.speedIndex())) return link.failureExitCode();
    StoreSpeed(link, *index);
    PrintResult(QCoreApplication::translate("Cli", "speed: %1").arg(BaudOfSpeedIndex(*index)));
    return kExitOk;
}

int RunLogDownload(const Options& options, DisplayLink& link) {
    const QString out = options.arguments[0];
    const QString suffix = out.section('.', -1).toLower();
    int format = 0;
    if (suffix == "txt") format = kExportText;
    else if (suffix == "kml") format = options.extruded ? kExportExtrudedKml : kExportKml;
    else if (suffix == "gpx") format = kExportGpx;
    if (!format || !out.contains('.')) {
        PrintError(QCoreApplication::translate("Cli", "log download writes .txt, .kml or .gpx, not %1").arg(out));
        return kExitUsage;
    }
    ConfigImage& config = link.config();
    if (config.separateLog) {
        link.progress().setStepBytes(config.is128x64() ? 128 : 16);
        if (const int code = link.exitCodeFor(link.session().downloadLog())) return code;
    } else if (const int code = ReceiveInto(link)) {
        return code;  // the log lives in the configuration
    }
    const LogTableCells cells = BuildLogTable(config, QLocale::system().decimalPoint());
    // GPX needs a date: the download's.
    const QByteArray bytes = ExportLog(cells, format, QDateTime::currentDateTimeUtc().date());
    if (!WriteResultFile(out, bytes)) return kExitFile;
    PrintResult(out);
    return kExitOk;
}

int RunLogClear(const Options&, DisplayLink& link) {
    ConfigImage& config = link.config();
    // Without log memory the clear writes configuration blocks back: they must be the
    // display's own, not a blank image's.
    if (!config.separateLog)
        if (const int code = ReceiveInto(link)) return code;
    link.progress().setStepBytes(0);
    return link.exitCodeFor(link.session().clearLog());
}

int RunFlash(const Options& options, DisplayLink& link) {
    DisplaySession& session = link.session();
    FirmwareUpdate update(session);
    if (!CheckFirmwareFile(update, options.arguments[0])) return kExitFile;

    link.setUnstoppableText(QCoreApplication::translate(
        "Cli",
        "The firmware update is under way and cannot be stopped now: stopped halfway, it would leave the "
        "display without working firmware.\nvorkal-cli ends by itself when the update has ended."));
    // A display stranded in its boot loader by an earlier update answers no version
    // query; the update reaches it all the same, as the window's does.
    if (const int code = link.connect(DisplayLink::Silence::MayBeBootLoader)) return code;
    // The question names the display's version, known only now.
    if (!options.quiet)
        PrintError(ConfirmUpdateQuestion(PrintableVersion(session.firmwareVersion().left(5)),
                                         PrintableVersion(FirmwareVersionText(update.image()))));
    session.setBootState(0);
    link.progress().setStepBytes(0);
    if (update.run()) return kExitOk;
    const int code = link.failureExitCode();
    PrintError(StrandedDisplayNote(update.programmingStarted()));
    link.close();
    return code;
}

}  // namespace vorkal::cli
