#pragma once
// Backups of the display's configuration, kept before anything overwrites it: ordinary
// settings files in a folder of their own, named by date, time and variant, of which
// the newest few are kept.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>

#include "config_image.h"
#include "outcome.h"

namespace vorkal {

constexpr int kBackupsKept = 50;

// backups/ in the user's data folder of the program.
QString DisplayBackupFolder();

// The settings file of a display image: the display's image bytes as the variant
// exchanges them, then the log image of `config` as an export would write it, so that
// Import reads the file back.
QByteArray BackupFileBytes(const ConfigImage& config, const std::array<uint8_t, kImageSize>& displayImage);

enum class BackupFailure {
    ReadFailed,  // the display could not be read: the reason of the read
    WriteFailed  // no backup was written: the system's reason
};

// Whether a backup was made: success, or what failed and its text; `path` is the new
// backup, or the file or folder that could not be written.
class BackupOutcome : public Outcome<BackupFailure> {
public:
    explicit BackupOutcome(QString written) : path(std::move(written)) {}
    BackupOutcome(BackupFailure kind, QString text, QString at = QString())
        : Outcome(kind, std::move(text)), path(std::move(at)) {}
    QString path;
};

// Writes `bytes` as a new backup in `folder` (created when missing), named after `when`
// and the variant, and removes all but the newest `keep` backups there. A backup that
// cannot be written whole leaves no file behind and removes no older backup (WriteFailed).
BackupOutcome WriteDisplayBackup(const QString& folder, const QByteArray& bytes, DisplayVariant variant,
                               const QDateTime& when, int keep = kBackupsKept);

// The backups in `folder`, newest first (other files are not counted).
QStringList DisplayBackups(const QString& folder);

}  // namespace vorkal
