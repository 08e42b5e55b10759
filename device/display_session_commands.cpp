// The device commands a user starts: Receive, Send, Load Defaults, Set Baud, Clear Log
// In display and the log download. Each pauses the status poll while it runs.

#include <algorithm>
#include <memory>

#include "byte_port.h"
#include "display_session.h"
#include "error_texts.h"
#include "program_texts.h"
#include "progress_sink.h"

namespace vorkal {

namespace {

constexpr int kFactoryProgressMaximum = 20;
constexpr int kAfterDefaultsMs = 500;
constexpr int kAfterSpeedCommandMs = 20;
constexpr int kAfterReopenMs = 40;
constexpr int kLastImageLogByte = 503;
constexpr int kInImageLogBlocksEnd = 31;

using Pause = DisplaySession::PollPause;

}  // namespace

QString DisplaySession::withAdvice(QString message, ProtocolError reason, const PartialWrite* write,
                                   const QString& backupPath) {
    // Each added line stands after the message as written.
    const QString noReply = NoReplyAdvice(reason);
    if (!noReply.isEmpty()) message += "\r\n" + noReply;
    if (write) message += "\r\n" + PartialWriteAdvice(*write, backupPath);
    return message;
}

bool DisplaySession::writeCentred(const QByteArray& line, uint8_t y) {
    const uint8_t x = uint8_t((config_.width() - 8 * int(line.size())) / 2);
    return WriteDisplayText(x, y, 1, 0, line);
}

TransferOutcome DisplaySession::readBlocksWithProgress(int count, const std::function<TransferOutcome(int)>& readOne,
                                                       int pauseMs) {
    progress_.showProgress(count);
    TransferOutcome error;
    for (int n = 0; n < count && error.ok(); ++n) {
        error = readOne(n);
        progress_.stepProgress();
        if (error.ok() && n == count - 1) emit allBlocksRead();
        if (pauseMs > 0) PauseAfterExchange(pauseMs);
    }
    progress_.hideProgress();
    return error;
}

TransferOutcome DisplaySession::readAllBlocks(uint8_t* image) {
    const int blocks = config_.is128x64() ? 64 : 32;
    return readBlocksWithProgress(
        blocks, [&](int n) { return ReadConfigBlockInto(uint8_t(n), image + kConfigBlockSize * n); },
        pauses_.betweenBlockReadsMs);
}

TransferOutcome DisplaySession::receiveConfiguration() {
    if (!port_.isOpen()) return {};
    Pause pause(*this, Pause::End::Start);
    const TransferOutcome error = readAllBlocks(config_.image.data());
    if (!error.ok()) {
        emit configurationIncomplete();
        progress_.showMessage(
            withAdvice(QCoreApplication::translate("Device", "Error") + "\r\n" + error.text(), error.kind()));
    } else {
        emit configurationReceived();
    }
    config_.logLoaded = false;
    return error;
}

TransferOutcome DisplaySession::readConfigurationInto(std::array<uint8_t, kImageSize>& dest) {
    Pause pause(*this, Pause::End::Start);
    return readAllBlocks(dest.data());
}

TransferOutcome DisplaySession::sendConfiguration(const QString& backupPath) {
    Pause pause(*this, Pause::End::Start);
    const int blocks = config_.layoutAreaLength() / kConfigBlockSize;
    TransferOutcome error = WriteConfigBlocks(0, uint8_t(blocks));
    if (config_.is128x64() && error.ok()) error = WriteConfigBlocks(32, uint8_t(32 + blocks));
    const PartialWrite write = PartialWrite::Configuration;
    if (!error.ok()) progress_.showMessage(withAdvice(error.text(), error.kind(), &write, backupPath));
    ShowLayout(config_.selectedLayout);
    WaitReply();
    return error;
}

TransferOutcome DisplaySession::loadDefaults(const QString& backupPath) {
    // With the port closed the poll goes on: it only shows "Disconnected" then.
    Pause pause(*this, Pause::End::Start, port_.isOpen());
    progress_.showProgress(kFactoryProgressMaximum);
    config_.LoadFactoryImage();
    // A factory load cannot be cancelled halfway.
    progress_.setCancelEnabled(false);

    SendCommand(ClearScreenCommand(), timeouts_.clearScreen);
    WaitReply();
    writeCentred("Loading", 8);
    writeCentred("defaults", 24);
    const TransferOutcome error = WriteConfigBlocks(0, config_.is128x64() ? 63 : 31);
    progress_.hideProgress();
    if (error.ok()) {
        SendCommand(ClearScreenCommand(), timeouts_.clearScreen);
        WaitReply();
        writeCentred("Returned", 8);
        writeCentred("to default", 24);
        PauseMs(pauses_.defaultsShownMs);
        SendCommand(ResetCommand(), timeouts_.reset);
        progress_.showMessage(QCoreApplication::translate("Device", "Return to Defaults Succes !"));
    } else {
        const PartialWrite write = PartialWrite::Configuration;
        progress_.showMessage(
            withAdvice(QCoreApplication::translate("Device", "Return to Defaults Failed !") + "\r\n" + error.text(),
                       error.kind(), &write, backupPath));
    }
    PauseMs(kAfterDefaultsMs);
    progress_.setCancelEnabled(true);
    return error;
}

bool DisplaySession::setBaud(int displayIndex, int pcIndex) {
    if (!port_.isOpen()) return false;
    Pause pause(*this, Pause::End::Start);
    settingBaud_ = true;
    const std::unique_ptr<bool, void (*)(bool*)> done(&settingBaud_, [](bool* running) { *running = false; });
    letEventsThrough();
    PauseMs(pauses_.beforeSpeedChangeMs);
    letEventsThrough();

    const QString oldText = BaudRateText(uint8_t(pcIndex));
    SendCommand(SetSpeedCommand(displayIndex), timeouts_.setSpeed);
    PauseMs(kAfterSpeedCommandMs);
    letEventsThrough();
    port_.reopen(displayIndex);

    PauseMs(kAfterReopenMs);
    SendCommand(ClearScreenCommand(), timeouts_.clearScreen);
    PauseMs(kAfterReopenMs);
    SendCommand(ClearScreenCommand(), timeouts_.clearScreen);
    const QString newText = BaudRateText(uint8_t(displayIndex));
    const bool changed = WaitReply() == 'O' && writeCentred("Current", 5) && writeCentred("Baud Rate:", 16) &&
                         writeCentred(newText.toLatin1(), 32);
    if (changed) {
        progress_.showMessage("New BaudRate is: " + newText);
    } else {
        emit speedSelectionsRestored(pcIndex);
        progress_.showMessage(QCoreApplication::translate("Device", "Failed to change BaudRate\r\nReturned to ") +
                              oldText);
    }
    return changed;
}

TransferOutcome DisplaySession::clearLog() {
    Pause pause(*this, Pause::End::Start);
    TransferOutcome error;
    if (config_.separateLog) {
        config_.logImage.fill(0xFF);
        error = WriteLogRecords(0, config_.is128x64() ? 2047 : 511);
    } else {
        // The log shares the configuration image: send it cleared. The image keeps the
        // cleared log only when the display took it, so that it holds what the display does.
        const auto saved = config_.image;
        const int start = config_.layoutAreaLength();
        for (int i = start; i <= kLastImageLogByte; ++i) config_.image[size_t(i)] = 0xFF;
        error = WriteConfigBlocks(uint8_t(start / kConfigBlockSize), kInImageLogBlocksEnd);
        if (!error.ok()) std::copy_n(saved.begin(), 512, config_.image.begin());
    }
    const PartialWrite write = PartialWrite::Log;
    if (!error.ok()) progress_.showMessage(withAdvice(error.text(), error.kind(), &write));
    else config_.logLoaded = false;
    return error;
}

TransferOutcome DisplaySession::downloadLog() {
    Pause pause(*this, Pause::End::Start);
    const int blocks = config_.is128x64() ? 256 : 512;
    const TransferOutcome error = readBlocksWithProgress(
        blocks, [this](int a) { return ReadLogBlock(a); }, 0);
    if (!error.ok()) progress_.showMessage(withAdvice(error.text(), error.kind()));
    else config_.logLoaded = true;
    return error;
}

}  // namespace vorkal
