/*
 * Turns a close request, and the later answer to the stop question, into a decision for the
 * window, reading only the update, session and edits it was given. Its two flags join the calls:
 * questionOpen_ makes a second close during the open question do nothing, and closing_ lets the
 * final close through. answered checks the state again because it can change while the
 * non-blocking question is open.
 */
#include "close_guard.h"

#include "display_session.h"
#include "edited_configuration.h"
#include "firmware_update.h"
#include "program_texts.h"

namespace vorkal {

CloseGuard::OnClose CloseGuard::onClose() {
    if (closing_) return OnClose::Close;
    // Checked before the transfer, so once programming has begun a running transfer is never
    // offered to be stopped.
    if (update_.mustFinish()) return OnClose::UpdateMustFinish;
    if (session_.transferRunning()) {
        if (questionOpen_) return OnClose::AlreadyAsking;
        questionOpen_ = true;
        return OnClose::AskToStopTransfer;
    }
    return OnClose::AskToDropChanges;
}

CloseGuard::OnStop CloseGuard::answered(bool yes) {
    // Cleared on every answer, so the next close can ask again.
    questionOpen_ = false;
    if (!yes || closing_) return OnStop::Nothing;
    if (update_.mustFinish()) return OnStop::UpdateMustFinish;
    if (!session_.transferRunning()) return OnStop::PlainClose;
    return OnStop::StopAndClose;
}

QString CloseGuard::stopTransferQuestion() const {
    QString text = QCoreApplication::translate("CloseGuard", "A transfer with the display is running.");
    // The changes of a Send being stopped reach neither the display nor a file.
    if (edits_.hasUnsavedChanges())
        text +=
            "\r\n\r\n" + QCoreApplication::translate(
                             "CloseGuard", "Changes that were neither sent to the display nor exported will be lost.");
    return text + "\r\n\r\n" + QCoreApplication::translate("CloseGuard", "Stop it and close the window?");
}

QString CloseGuard::updateMustFinishText() {
    return QCoreApplication::translate("CloseGuard",
                                       "The firmware update is programming the display and cannot be stopped now.\r\n"
                                       "The window can be closed once the update has ended.");
}

QString CloseGuard::title() { return QCoreApplication::translate("CloseGuard", "Confirm..."); }

bool CloseGuard::mayCancelExchange() const { return !session_.settingBaud(); }

}  // namespace vorkal
