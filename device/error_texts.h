#pragma once
// Error texts of the device transactions, English and Polish.

#include <QString>
#include <cstdint>

#include "outcome.h"

namespace vorkal {

enum class ProtocolError {
    Canceled,          // the user pressed Cancel
    ReadTimeout,       // a read got no reply
    WriteTimeout,      // a write got no reply
    EepromError,       // the display reported a memory error
    HeaderError,       // reply too short, wrong echo or no ','
    CrcError,          // check byte does not match
    ConfigWriteError,  // configuration block refused
    LogWriteError,     // log record refused
    PortError,         // the port could not queue the command (or give the reply's bytes)
};

// The text of an error; a PortError has none of its own: the port's words are its text.
QString ErrorText(ProtocolError error);
// What a device transaction or command returns: success, or what failed and its text.
using TransferOutcome = Outcome<ProtocolError>;
// The text a block write returns when its last attempt failed; k counts from 1.
QString ConfigSendFailedText(int k, const QString& reason);
QString LogSendFailedText(int k, const QString& reason);

// The line added after a failure whose reason is that the display did not answer:
// what to check. Empty for any other reason.
QString NoReplyAdvice(ProtocolError reason);
// The same check, for any failure to read the display.
QString CheckConnectionAdvice();

// What a write that failed partway may have left in the display and how to get back.
enum class PartialWrite { Configuration, Log };
// `backupPath`: the backup made before this write; empty when none was made.
QString PartialWriteAdvice(PartialWrite what, const QString& backupPath);

// "57600 baud" .. "4800 baud" for the speed indexes 0..4, "57600 baud" for any other.
QString BaudRateText(uint8_t speedIndex);

}  // namespace vorkal
