/*
 * Writes, lists and prunes configuration backups in one folder. WriteDisplayBackup creates the
 * folder and names the file from the time and variant, adding a counter when the name is taken. It
 * writes the file atomically, then removes every backup past the newest keep, as DisplayBackups
 * orders them. DisplayBackups counts only names matching backupName and sorts them with
 * newerFirst: stamp text first, counter second.
 */
#include "display_backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "atomic_file.h"
#include "settings_file.h"

namespace vorkal {

namespace {

// "2026-12-10_14-05-09-123_128x64.set", with "_2" and up before the extension when two
// backups fall in the same millisecond. The time first, so names sort by age.
const QRegularExpression& backupName() {
    static const QRegularExpression re(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}-\\d{3}_(84x48|128x64)(_\\d+)?\\.set$"));
    return re;
}

// Names sort by time; among equal times the counter decides.
bool newerFirst(const QString& a, const QString& b) {
    const qsizetype stamp = 23;  // length of the date and time part
    if (a.left(stamp) != b.left(stamp)) return a.left(stamp) > b.left(stamp);
    auto counter = [](const QString& name) {
        const qsizetype variantEnd = name.indexOf('x', 24);
        const qsizetype extra = name.indexOf('_', variantEnd);
        // A name without a counter counts as 1, so within one millisecond "_3" sorts before "_2"
        // and both before the plain name; mid skips the underscore and the four characters of
        // ".set".
        return extra < 0 ? 1 : name.mid(extra + 1, name.size() - extra - 5).toInt();
    };
    return counter(a) > counter(b);
}

}  // namespace

QString DisplayBackupFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath("backups");
}

QByteArray BackupFileBytes(const ConfigImage& config, const std::array<uint8_t, kImageSize>& displayImage) {
    QByteArray bytes = SettingsFileBytes(config);
    // For 84x48 only the first 512 image bytes are laid over the start of the settings file;
    // 128x64 takes all kImageSize bytes.
    const int imagePart = config.is128x64() ? kImageSize : 512;
    std::copy_n(reinterpret_cast<const char*>(displayImage.data()), imagePart, bytes.begin());
    return bytes;
}

QStringList DisplayBackups(const QString& folder) {
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (backupName().match(name).hasMatch()) names << name;
    std::sort(names.begin(), names.end(), newerFirst);
    return names;
}

BackupOutcome WriteDisplayBackup(const QString& folder, const QByteArray& bytes, DisplayVariant variant,
                                 const QDateTime& when, int keep) {
    std::error_code made;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), made);
    if (made) return {BackupFailure::WriteFailed, QString::fromLocal8Bit(made.message()), folder};
    QDir dir(folder);
    const QString base =
        when.toString("yyyy-MM-dd_HH-mm-ss-zzz") + (variant == DisplayVariant::D128x64 ? "_128x64" : "_84x48");
    QString name = base + ".set";
    for (int n = 2; dir.exists(name); ++n) name = QStringLiteral("%1_%2.set").arg(base).arg(n);

    const QString path = dir.filePath(name);
    if (QString error; !WriteFileAtomically(path, bytes, &error)) return {BackupFailure::WriteFailed, error, path};

    const QStringList backups = DisplayBackups(folder);
    // Removal starts at keep but at least 1, so one backup always survives even when keep is 0 or
    // less.
    for (qsizetype i = std::max(keep, 1); i < backups.size(); ++i) dir.remove(backups[i]);
    return BackupOutcome(path);
}

}  // namespace vorkal
