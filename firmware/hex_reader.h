#pragma once
// Intel HEX reader: data and end-of-file records with 16-bit addresses, read into
// a flat image of the display processor's program memory. Extended address records
// that keep the data at the bottom of memory (address 0) are taken as toolchains
// write them; any other upper address is refused.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>

#include "outcome.h"

namespace vorkal {

constexpr int kFirmwareImageSize = 32500;
// Data at or above this address is counted in the length but never stored.
constexpr int kHexStorageBound = 0x7E00;
constexpr uint8_t kFirmwareFill = 0xFF;

struct FirmwareImage {
    std::array<uint8_t, kFirmwareImageSize> bytes;
    // One more than the highest data address seen; the number of bytes to program.
    uint16_t length = 0;
    // The lowest data address at or above kHexStorageBound (the boot loader's own area,
    // never programmed); -1 when the file has none there.
    int firstBootAreaAddress = -1;

    FirmwareImage() { reset(); }
    // Fill value everywhere, length 0: the state a read must start from.
    void reset() {
        bytes.fill(kFirmwareFill);
        length = 0;
        firstBootAreaAddress = -1;
    }
};

// What a record line is.
enum class HexRecordType {
    Data,
    EndOfFile,
    // An extended segment or extended linear address record of 0: nothing to store.
    Address,
};

// Why a record line is refused.
enum class HexRecordError {
    NotHex,
    BadRecordType,
    BadChecksum,
    // Data for an address the firmware image cannot hold (32500 and above).
    BeyondImage,
    // A field that is not hexadecimal or is cut short.
    BadField,
    // An extended address record whose address is not 0.
    UpperAddress,
};

// What a refused record was about, for its message.
struct HexRecordFault {
    QByteArray field;      // BadField: the characters that are no hex number
    int upperAddress = 0;  // UpperAddress: the address the record sets
};

// The message shown for a record refused for `error` on line `lineNumber` (counted
// from 1), in the application's language.
QString HexReadMessage(HexRecordError error, const HexRecordFault& fault = {}, int lineNumber = 0);

// One record line read: its type, or why it was refused, with the message for the user
// and what the refusal was about.
class HexRecord : public Outcome<HexRecordError> {
public:
    HexRecord(HexRecordType type) : type_(type) {}
    HexRecord(HexRecordError error, HexRecordFault fault, int lineNumber)
        : Outcome(error, HexReadMessage(error, fault, lineNumber)), fault_(std::move(fault)) {}

    // The record's type; only meaningful when ok().
    HexRecordType type() const { return type_; }
    const HexRecordFault& fault() const { return fault_; }

private:
    HexRecordType type_ = HexRecordType::Data;
    HexRecordFault fault_;
};

// Parses one line (without its terminator), line `lineNumber` of its file, into
// `image`. Data bytes are stored as they are read, before the check byte is compared.
HexRecord ParseHexRecord(QByteArrayView line, FirmwareImage& image, int lineNumber = 0);

enum class HexLoadError {
    Unreadable,  // the file could not be opened or read: the system's reason
    BadRecord,   // a record was refused: HexReadMessage of it
};
using HexLoad = Outcome<HexLoadError>;

// Reads the whole file into `image` (which the caller has filled with the fill value);
// every line up to the physical end is parsed, blank lines and trailing white space
// aside. Lines may end in LF, CR LF or CR. A failure's text is the message for the
// user, in the window's language.
HexLoad LoadHexFile(const QString& fileName, FirmwareImage& image);

}  // namespace vorkal
