/*
 * Builds the boot loader's wire bytes and the checks and texts around a firmware image. The marker
 * test and the version search read the same view of the image's first kMarkerWindow bytes.
 * AppendEscaped and EscapedLength follow one rule: an image byte equal to kBootEscape becomes two
 * wire bytes. The block size the boot loader reports chooses which image lengths are accepted.
 * Messages come from source texts marked for translation, with English copies kept for the trace.
 */
#include "boot_protocol.h"

#include <algorithm>

#include "hex_reader.h"
#include "program_texts.h"

namespace vorkal {

namespace {

// The view always spans kMarkerWindow bytes, whatever image.length is, so the bytes buffer must
// hold at least that many.
QByteArrayView MarkerWindow(const FirmwareImage& image) {
    return QByteArrayView(reinterpret_cast<const char*>(image.bytes.data()), kMarkerWindow);
}

}  // namespace

QByteArray BootHandshake() { return QByteArray("Mofe\xFF", 5); }

bool HasFirmwareMarker(const FirmwareImage& image) { return MarkerWindow(image).contains("Vorkal"); }

QByteArray FirmwareVersionText(const FirmwareImage& image) {
    const QByteArrayView window = MarkerWindow(image);
    // Digits are tried in order, not positions: a window holding "v2.05" before "v1.10" yields
    // "v1.10".
    for (char digit = '0'; digit <= '9'; ++digit) {
        const char pattern[3] = {'v', digit, '.'};
        const qsizetype at = window.indexOf(QByteArrayView(pattern, 3));
        // The length is capped at the window's end, so a "v3." found at index 998 of the 1001-byte
        // window gives only the three bytes "v3.".
        if (at >= 0) return window.sliced(at, std::min<qsizetype>(5, window.size() - at)).toByteArray();
    }
    return "v?.??";
}

QString PrintableVersion(QByteArrayView text) {
    QString shown;
    shown.reserve(text.size());
    for (char c : text) {
        const uint8_t b = uint8_t(c);
        // Bytes from 0x80 up become the Latin-1 character of the same code, without UTF-8
        // decoding.
        shown += (b < 0x20 || b == 0x7F) ? QChar('?') : QChar(b);
    }
    return shown;
}

void AppendEscaped(QByteArray& wire, uint8_t byte) {
    wire.append(char(byte));
    // For example, 0xA5 goes out as A5 25, while any other byte goes out as itself.
    if (byte == kBootEscape) wire.append(char(kBootEscapedData));
}

int EscapedLength(const uint8_t* bytes, int length) {
    int n = length;
    // Each kBootEscape byte adds one wire byte, as in AppendEscaped: {0x10, 0xA5, 0xA5} gives 5.
    for (int i = 0; i < length; ++i) n += bytes[i] == kBootEscape;
    return n;
}

bool IsKnownBlockSize(uint32_t blockSize) { return blockSize == kSmallBlockSize || blockSize == kLargeBlockSize; }

bool ImageSuitsBlockSize(int length, uint32_t blockSize) {
    // Lengths from 15871 to 15899 suit neither processor, and an unknown block size suits none.
    if (blockSize == kSmallBlockSize) return length <= kSmallProcessorMaxLength;
    if (blockSize == kLargeBlockSize) return length >= kLargeProcessorMinLength;
    return false;
}

namespace {

// The texts as written in English, marked for translation.
const char* FirmwareUpdateSource(FirmwareText which) {
    switch (which) {
    case FirmwareText::NotVorkalFirmware:
        return QT_TRANSLATE_NOOP("Firmware", "Loaded file is not right firmware\r\nfor Vorkal display !");
    case FirmwareText::ConfirmCaption: return QT_TRANSLATE_NOOP("Firmware", "Confirm firmware update");
    case FirmwareText::UpdateSuccessful: return QT_TRANSLATE_NOOP("Firmware", "Update successfull !");
    case FirmwareText::WaitingForConnect: return QT_TRANSLATE_NOOP("Firmware", "Waiting for connect...");
    case FirmwareText::NoCommunication: return QT_TRANSLATE_NOOP("Firmware", "No communication !");
    case FirmwareText::PowerCycleInstructions:
        return QT_TRANSLATE_NOOP("Firmware",
                                 "1. Turn off display power\r\n2. Click OK\r\n3. Reconnect display power\r\n"
                                 "4. Wait for end of update");
    case FirmwareText::ErrorDuringProgramming: return QT_TRANSLATE_NOOP("Firmware", "Error during programming !");
    case FirmwareText::NotRecognizedProcessor: return QT_TRANSLATE_NOOP("Firmware", "Not recognized processor !");
    case FirmwareText::IncompatibleFirmware: return QT_TRANSLATE_NOOP("Firmware", "Incompatible firmare !");
    case FirmwareText::Programming: return QT_TRANSLATE_NOOP("Firmware", "Programming...");
    case FirmwareText::Verifying: return QT_TRANSLATE_NOOP("Firmware", "Veryfing...");
    case FirmwareText::VerificationError: return QT_TRANSLATE_NOOP("Firmware", "Veryfication error !");
    }
    // Reached only for a value outside the enumerators.
    return nullptr;
}

}  // namespace

QString FirmwareUpdateText(FirmwareText which) {
    // The lookup uses the context "Firmware" and the exact source text from FirmwareUpdateSource,
    // so the two must match for a translation to be found.
    return QCoreApplication::translate("Firmware", FirmwareUpdateSource(which));
}

QString FirmwareUpdateTextInEnglish(FirmwareText which) { return QString::fromUtf8(FirmwareUpdateSource(which)); }

QString NotVorkalFirmwareReason() {
    return QCoreApplication::translate(
               "Firmware",
               "The file's first %1 bytes hold no \"Vorkal\" mark, which every firmware for "
               "this display carries: choose the .hex firmware file made for the Vorkal display.")
        .arg(kMarkerWindow);
}

QString IncompatibleFirmwareReason(int length, uint32_t blockSize) {
    // With the large block size, an image is refused for being too short, so the text gives the
    // accepted range up to kFirmwareImageSize. Any other size gets the small processor's upper
    // limit.
    if (blockSize == kLargeBlockSize)
        return QCoreApplication::translate("Firmware",
                                           "The image holds %1 bytes; this display's boot loader takes %2 to %3 bytes: "
                                           "the file is firmware for the smaller processor.")
            .arg(length)
            .arg(kLargeProcessorMinLength)
            .arg(kFirmwareImageSize);
    return QCoreApplication::translate("Firmware",
                                       "The image holds %1 bytes; this display's boot loader takes at most %2 bytes.")
        .arg(length)
        .arg(kSmallProcessorMaxLength);
}

QString BootAreaRefusal(const FirmwareImage& image) {
    // A negative address means no data byte was read at or above the boot area.
    if (image.firstBootAreaAddress < 0) return {};
    // The address is shown in upper-case hex padded to four digits: 15872 becomes "0x3E00".
    const QString address =
        "0x" + QString::number(image.firstBootAreaAddress, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QCoreApplication::translate("Firmware",
                                       "The file holds data in the boot loader's area, first at address %1.\r\n"
                                       "The boot loader cannot program it; nothing was sent to the display.")
        .arg(address);
}

QString ConfirmUpdateQuestion(const QString& current, const QString& next) {
    // Both versions are substituted in one pass, so a version text that itself contains "%2" is
    // not replaced again.
    return QCoreApplication::translate(
               "Firmware",
               "Current firmware version : %1     \r\nNew firmware version      : %2\r\n\r\nUpdate firmware ?")
        .arg(current, next);
}

}  // namespace vorkal
