#include "usb_instance_id.h"

#include <QRegularExpression>

namespace {

struct UsbIds {
    QString vendor, product;
};

// "VID_0403&PID_6001" or, in FTDI's ids, "VID_0403+PID_6001"; lower case as sysfs writes them.
bool FindVendorAndProduct(const QString& id, UsbIds& ids) {
    static const QRegularExpression pattern(QStringLiteral("VID_([0-9A-F]{4})[&+]PID_([0-9A-F]{4})"),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(id);
    if (!m.hasMatch()) return false;
    ids.vendor = m.captured(1).toLower();
    ids.product = m.captured(2).toLower();
    return true;
}

QString Bus(const QString& id) { return id.section(QLatin1Char('\\'), 0, 0).toUpper(); }
QString Instance(const QString& id) { return id.section(QLatin1Char('\\'), 2); }

// Windows makes up an instance part with '&' in it for a device without a serial number;
// it names the hub port, not the adapter, so it is no serial number.
QString SerialOfInstance(const QString& instance) {
    return instance.contains(QLatin1Char('&')) ? QString() : instance;
}

QString TwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QString AdapterIdentityFromInstanceIds(const QStringList& chain) {
    QString interface;
    QString ftdiSerial;
    QString ftdiOnly;  // what FTDI's id alone says, for a chain without the USB device
    for (const QString& id : chain) {
        const QString bus = Bus(id);
        UsbIds ids;
        if (bus == QLatin1String("FTDIBUS")) {
            // "VID_0403+PID_6010+FT1234XYB": the chip's serial number with a letter for
            // its port, A for the first.
            const QString third = id.section(QLatin1Char('\\'), 1, 1).section(QLatin1Char('+'), 2, 2);
            const QChar letter = third.isEmpty() ? QChar() : third.back().toUpper();
            if (letter >= QLatin1Char('A') && letter <= QLatin1Char('H')) {
                ftdiSerial = third.chopped(1);
                if (interface.isEmpty()) interface = TwoDigits(letter.unicode() - 'A');
            }
            if (FindVendorAndProduct(id, ids) && !interface.isEmpty())
                ftdiOnly = QStringList{ids.vendor, ids.product, ftdiSerial, interface}.join(QLatin1Char(':'));
            continue;
        }
        if (bus != QLatin1String("USB") || !FindVendorAndProduct(id, ids)) continue;
        static const QRegularExpression mi(QStringLiteral("&MI_([0-9A-F]{2})"),
                                            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = mi.match(id);
        if (m.hasMatch()) {
            // One interface of a composite device: the device itself is further up.
            if (interface.isEmpty()) interface = m.captured(1).toLower();
            continue;
        }
        QString serial = SerialOfInstance(Instance(id));
        if (serial.isEmpty()) serial = ftdiSerial;
        return QStringList{ids.vendor, ids.product, serial, interface.isEmpty() ? QStringLiteral("00") : interface}
            .join(QLatin1Char(':'));
    }
    return ftdiOnly;
}
