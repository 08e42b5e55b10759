/*
 * Works out why a COM port would not open, from the failed open's errno and from looking at the
 * device from outside (stat, access, sysfs, /proc), and writes one translated explanation into a
 * PortOpenDiagnosis. DiagnosePortOpen resolves the port, reads its details, gathers the holders
 * seen through descriptors and locks, then picks at most one cause in a fixed order: denied, not a
 * terminal, busy, gone, other errno. The helpers fill the diagnosis through say, which replaces
 * both cause and text; only AddModemManagerAdvice appends to what is already there.
 * PortIdentity::Current supplies the group lists that PermissionDenied compares.
 */
#include "port_diagnosis.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Falls back to the numeric id when the group database has no entry, so the message still names
// the group.
QString GroupName(gid_t gid) {
    if (const group* g = ::getgrgid(gid)) return QString::fromLocal8Bit(g->gr_name);
    return QString::number(gid);
}

QString UserName(uid_t uid) {
    if (const passwd* p = ::getpwuid(uid)) return QString::fromLocal8Bit(p->pw_name);
    return QString::number(uid);
}

bool Contains(const std::vector<gid_t>& groups, gid_t gid) {
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Joins holders as "name (pid N)", with "?" where the command name could not be read; two holders
// give "cat (pid 812), ? (pid 90)".
QString HolderList(const std::vector<DeviceHolder>& holders) {
    QStringList names;
    for (const DeviceHolder& h : holders)
        names << QStringLiteral("%1 (pid %2)").arg(h.name.isEmpty() ? QStringLiteral("?") : h.name).arg(h.pid);
    return names.join(QStringLiteral(", "));
}

// Treats a device as USB serial when sysfs says so or when its name is ttyUSB/ttyACM. The name
// check still lets the ModemManager check run when sysfs could not be read.
bool LooksLikeUsbSerial(const PortDetails& details) {
    const QString name = QFileInfo(details.devicePath).fileName();
    return details.usb || name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"));
}

// Chooses the message by what ResolvePort found: a link whose target is gone, a device path from
// the naming rule with nothing at it, or neither, meaning the port directory has no COM<n> link.
void Missing(PortOpenDiagnosis& d, const ResolvedPort& port, const PortEnvironment& env) {
    const QString com = QStringLiteral("COM%1").arg(port.comNumber);
    if (!port.link.isEmpty())
        d.say(PortOpenCause::Missing,
            QT_TRANSLATE_NOOP(
                "PortDiagnosis",
                "%1 is a link to %2, which no longer exists: the device was unplugged, or the program that made "
                "the link has ended."),
            com, port.linkTarget);
    else if (!port.devicePath.isEmpty())
        d.say(PortOpenCause::Missing,
            QT_TRANSLATE_NOOP(
                "PortDiagnosis",
                "There is no serial device at %1 (%2): the adapter is unplugged, or this computer has no such port."),
            port.devicePath, com);
    else
        d.say(PortOpenCause::Missing,
            QT_TRANSLATE_NOOP("PortDiagnosis", "No device is named %1: there is no link %1 in %2."), com,
            env.PortDirectory());
}

// The device node is there but nothing answers behind it.
void Gone(PortOpenDiagnosis& d, const ResolvedPort& port) {
    // Names the link only when the port came through one, so the user sees both the node and what
    // the link points at.
    if (port.link.isEmpty())
        d.say(PortOpenCause::Missing,
            QT_TRANSLATE_NOOP("PortDiagnosis", "The device %1 does not answer: it was unplugged."), port.devicePath);
    else
        d.say(PortOpenCause::Missing,
            QT_TRANSLATE_NOOP("PortDiagnosis",
                              "The device %1 does not answer: it was unplugged. COM%2 is a link to %3."),
            port.devicePath, QString::number(port.comNumber), port.linkTarget);
}

void PermissionDenied(PortOpenDiagnosis& d, const QString& path, const PortIdentity& who) {
    struct stat st {};
    // Without stat the owner, group and mode are unknown, so only the bare message is given.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return d.say(PortOpenCause::PermissionDenied, QT_TRANSLATE_NOOP("PortDiagnosis", "Permission denied for %1."),
                   path);
    const QString group = GroupName(st.st_gid);
    const bool groupMayUse = (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP);
    // A node that gives its group no read and write, or whose group is gid 0, gets the udev advice
    // instead of a group to join. The mode is printed as four octal digits, so st_mode 020660
    // shows as 0660.
    if (!groupMayUse || st.st_gid == 0)
        d.say(PortOpenCause::PermissionDenied,
            QT_TRANSLATE_NOOP(
                "PortDiagnosis",
                "Permission denied for %1 (owner %2, group %3, mode %4): the device does not let a group of users "
                "read and write it; its udev rule must be changed."),
            path, UserName(st.st_uid), group, QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
    else if (Contains(who.accountGroups, st.st_gid) && !Contains(who.sessionGroups, st.st_gid))
        d.say(PortOpenCause::PermissionDenied,
            QT_TRANSLATE_NOOP(
                "PortDiagnosis",
                "Permission denied for %1: you are in group %2, but this session started before you joined it.\r\n"
                "Logging out and in again is enough."),
            path, group);
    else
        d.say(PortOpenCause::PermissionDenied,
            QT_TRANSLATE_NOOP("PortDiagnosis",
                              "Permission denied for %1: it belongs to group %2.\r\nAdd yourself once with\r\n"
                              "    sudo usermod -aG %2 $USER\r\nthen log out and log in again."),
            path, group);
}

void Busy(PortOpenDiagnosis& d, const QString& path) {
    // An empty list here means the open reported busy or locked but no holder was visible.
    // Otherwise the count picks singular or plural wording.
    if (d.holders.empty())
        d.say(PortOpenCause::Busy,
            QT_TRANSLATE_NOOP(
                "PortDiagnosis",
                "%1 is in use by another program, one this user cannot see (for example a system service)."),
            path);
    else if (d.holders.size() == 1)
        d.say(PortOpenCause::Busy,
            QT_TRANSLATE_NOOP("PortDiagnosis", "%1 is in use by %2.\r\nClose that program first."), path,
            HolderList(d.holders));
    else
        d.say(PortOpenCause::Busy,
            QT_TRANSLATE_NOOP("PortDiagnosis", "%1 is in use by %2.\r\nClose those programs first."), path,
            HolderList(d.holders));
}

void AddModemManagerAdvice(PortOpenDiagnosis& d, const PortDetails& details) {
    // Without a vendor id the rule line matches every device. With vendor 0403 and product 6001 it
    // matches only adapters with those ids.
    const QString rule =
        details.vendorId.isEmpty()
            ? QStringLiteral("ENV{ID_MM_DEVICE_IGNORE}=\"1\"")
            : QStringLiteral("ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"")
                  .arg(details.vendorId, details.productId);
    // The advice is formatted in a separate diagnosis, so say does not replace d's text; passing
    // d.cause keeps the cause as it was.
    PortOpenDiagnosis advice;
    advice.say(d.cause,
        QT_TRANSLATE_NOOP(
            "PortDiagnosis",
            "ModemManager is running: it opens a newly plugged USB serial device for several seconds to look for a "
            "modem. Wait a moment and click \"Retry\".\r\nTo keep it off this adapter, put the line\r\n    %1\r\n"
            "into /etc/udev/rules.d/99-vorkal.rules and plug the adapter in again (without a modem: "
            "sudo systemctl disable --now ModemManager)."),
        rule);
    const QString gap = QStringLiteral("\r\n");
    // Appends the advice after a line break when a diagnosis text exists; otherwise the advice
    // becomes the whole text.
    d.text = d.text.isEmpty() ? advice.text : d.text + gap + advice.text;
    d.modemManagerAdvice = true;
}

}  // namespace

PortIdentity PortIdentity::Current() {
    PortIdentity who;
    const uid_t uid = ::geteuid();
    who.userName = UserName(uid);
    // getgroups(0, nullptr) returns the count; a second call that returns a different count clears
    // the list. The effective gid is added because getgroups need not include it; a duplicate does
    // no harm to Contains.
    const int count = ::getgroups(0, nullptr);
    who.sessionGroups.resize(size_t(std::max(count, 0)));
    if (count > 0 && ::getgroups(count, who.sessionGroups.data()) != count) who.sessionGroups.clear();
    who.sessionGroups.push_back(::getegid());
    if (const passwd* p = ::getpwuid(uid)) {
        const QByteArray name(p->pw_name);
        const gid_t primary = p->pw_gid;
        // Starts with 64 slots. When that is too small, getgrouplist returns -1 and sets n to the
        // count it needs, and a second call fills the larger buffer. The final resize trims unused
        // slots.
        int n = 64;
        std::vector<gid_t> groups(static_cast<size_t>(n));
        if (::getgrouplist(name.constData(), primary, groups.data(), &n) < 0) {
            groups.resize(size_t(n));
            ::getgrouplist(name.constData(), primary, groups.data(), &n);
        }
        groups.resize(size_t(std::max(n, 0)));
        who.accountGroups = groups;
    }
    return who;
}

PortOpenDiagnosis DiagnosePortOpen(int comNumber, int openError, const PortEnvironment& env,
                                   const PortIdentity& identity) {
    PortOpenDiagnosis d;
    const ResolvedPort port = ResolvePort(comNumber, env);
    // For a missing port only the Missing text is made; its details are never read.
    if (!port.exists) {
        Missing(d, port, env);
        return d;
    }
    const PortDetails details = ReadPortDetails(port.devicePath, env);
    const QString& path = details.devicePath;

    // Everything below looks at the device from outside (stat, access, /proc, /sys):
    // opening it again to find out would drop DTR, which resets many boards.
    const QByteArray nativePath = QFile::encodeName(path);
    // Without an errno the access check decides. errno is read only after access has failed, which
    // the && order guarantees.
    const bool denied = openError == EACCES || openError == EPERM ||
                        (openError == 0 && ::access(nativePath.constData(), R_OK | W_OK) != 0 && errno == EACCES);
    // ENOTTY or a sysfs class other than tty rules the device out. An unknown class counts as a
    // terminal.
    const bool terminal = openError != ENOTTY && !IsKnownNonTerminal(path, env);
    // Holders count only for terminals: every program has /dev/null open.
    if (terminal && !denied) {
        d.holders = FindDeviceHolders(path, env);
        // Lock holders are merged by pid, so a process seen both through its descriptors and
        // through its lock is listed once.
        for (const DeviceHolder& h : FindLockHolders(path, env)) {
            const bool known = std::any_of(d.holders.begin(), d.holders.end(),
                                           [&h](const DeviceHolder& other) { return other.pid == h.pid; });
            if (!known) d.holders.push_back(h);
        }
    }
    const bool modemManagerHolds = std::any_of(d.holders.begin(), d.holders.end(), [](const DeviceHolder& h) {
        return h.name == QLatin1String("ModemManager");
    });
    // A refused exclusive lock counts as busy, like EBUSY.
    const bool locked = openError == EWOULDBLOCK || openError == EAGAIN;
    // The order matters. Denied comes first because holders were not looked up in that case.
    // Visible holders win over ENOENT or EIO. With openError 0 and nothing found, cause stays None
    // and text stays empty.
    if (denied) PermissionDenied(d, path, identity);
    else if (!terminal)
        d.say(PortOpenCause::Other,
            QT_TRANSLATE_NOOP("PortDiagnosis", "%1 is no serial port: it is not a terminal device."), path);
    else if (!d.holders.empty() || openError == EBUSY || locked) Busy(d, path);
    else if (openError == ENOENT || openError == ENODEV || openError == ENXIO || openError == EIO) Gone(d, port);
    else if (openError != 0)
        d.say(PortOpenCause::Other, QT_TRANSLATE_NOOP("PortDiagnosis", "The system says: %1 (%2)."),
            QString::fromLocal8Bit(std::strerror(openError)), path);

    // ModemManager's probe is over in seconds and its descriptors are hidden from
    // users, so a hidden holder or an unexplained failure of a USB device while it
    // runs is most likely its doing.
    const bool hiddenHolder = d.cause == PortOpenCause::Busy && d.holders.empty();
    const bool unexplainedUsb = d.cause == PortOpenCause::None && LooksLikeUsbSerial(details);
    // ModemManager is advised when it visibly holds the device. It is also advised for a hidden
    // holder or an unexplained USB failure, but then only if the environment says it runs.
    // Short-circuiting means that check is made only when needed.
    if (modemManagerHolds || ((hiddenHolder || unexplainedUsb) && env.ModemManagerRunning()))
        AddModemManagerAdvice(d, details);
    return d;
}
