#include "error_texts.h"

#include "program_texts.h"

namespace vorkal {

QString ErrorText(ProtocolError error) {
    switch (error) {
    case ProtocolError::Canceled: return QCoreApplication::translate("Device", "Canceled");
    case ProtocolError::ReadTimeout: return QStringLiteral("Timeout !!!");
    case ProtocolError::WriteTimeout: return QStringLiteral("Timeout.");
    case ProtocolError::EepromError: return QCoreApplication::translate("Device", "EEPROM Error !!!");
    case ProtocolError::HeaderError: return QCoreApplication::translate("Device", "Header Error !!!");
    case ProtocolError::CrcError: return QCoreApplication::translate("Device", "CRC error !!!");
    case ProtocolError::ConfigWriteError: return QCoreApplication::translate("Device", "Write error !!!");
    case ProtocolError::LogWriteError: return QCoreApplication::translate("Device", "Write error.");
    case ProtocolError::PortError: break;
    }
    return {};
}

QString ConfigSendFailedText(int k, const QString& reason) {
    return QCoreApplication::translate("Device", "Sending record %1 Failed !!!", "configuration").arg(k) + "\r\n" +
           reason;
}

QString LogSendFailedText(int k, const QString& reason) {
    return QCoreApplication::translate("Device", "Sending record %1 Failed !!!", "log").arg(k) + "\r\n" + reason;
}

QString CheckConnectionAdvice() {
    return QCoreApplication::translate("Device",
                                       "Check that the display is switched on, that the speed (BAUD) matches the "
                                       "display's and that the cable is plugged in.");
}

QString NoReplyAdvice(ProtocolError reason) {
    const bool noReply = reason == ProtocolError::ReadTimeout || reason == ProtocolError::WriteTimeout;
    return noReply ? CheckConnectionAdvice() : QString();
}

QString PartialWriteAdvice(PartialWrite what, const QString& backupPath) {
    if (what == PartialWrite::Log)
        return QCoreApplication::translate("Device",
                                           "The log in the display may now be cleared only in part: "
                                           "Clear Log In display again.");
    if (backupPath.isEmpty())
        return QCoreApplication::translate("Device",
                                           "The display may now hold part of its old and part of the new settings, "
                                           "and no backup was made: Send the settings again.");
    return QCoreApplication::translate("Device",
                                       "The display may now hold part of its old and part of the new settings. "
                                       "What it held before is in the backup %1: Import that file and Send it "
                                       "to restore it.")
        .arg(backupPath);
}

QString BaudRateText(uint8_t speedIndex) {
    static const char* const texts[] = {"57600 baud", "38400 baud", "19200 baud", "9600 baud", "4800 baud"};
    return QString::fromLatin1(speedIndex < 5 ? texts[speedIndex] : texts[0]);
}

}  // namespace vorkal
