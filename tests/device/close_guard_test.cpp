// What closing the window means while the display is busy, decided without a window.

#include <gtest/gtest.h>

#include "close_guard.h"
#include "display_session.h"
#include "edited_configuration.h"
#include "firmware_update.h"
#include "polish_texts_scope.h"
#include "scripted_port.h"

using namespace vorkal;
using vorkal::testing::PolishTextsScope;
using vorkal::testing::RecordingSink;
using vorkal::testing::ScriptedPort;

namespace {

// The members are built in declaration order. The session takes the edits' image, the port and the
// sink, the update takes the session, and the guard takes all three. Reordering them would hand
// unbuilt objects on.
struct Guarded {
    EditedConfiguration edits;
    ScriptedPort port;
    RecordingSink sink;
    DisplaySession session{edits.image(), port, sink};
    FirmwareUpdate update{session};
    CloseGuard guard{session, update, edits};
};

}  // namespace

TEST(CloseGuard, ATransferIsAskedAboutOnceAndYesStopsItOnlyWhileItRuns) {
    using OnClose = CloseGuard::OnClose;
    using OnStop = CloseGuard::OnStop;
    Guarded g;
    EXPECT_EQ(g.guard.onClose(), OnClose::AskToDropChanges) << "nothing running";
    {
        // While this pause is alive the session counts as transferring, so closing asks before
        // stopping.
        const DisplaySession::PollPause transfer(g.session, DisplaySession::PollPause::End::RestoreRunning);
        EXPECT_EQ(g.guard.onClose(), OnClose::AskToStopTransfer);
        EXPECT_EQ(g.guard.onClose(), OnClose::AlreadyAsking) << "a second question opened";
        EXPECT_EQ(g.guard.answered(false), OnStop::Nothing);
        EXPECT_EQ(g.guard.onClose(), OnClose::AskToStopTransfer) << "No left the question marked open";
        EXPECT_EQ(g.guard.answered(true), OnStop::StopAndClose);
        // Once the answer is given, another close asks again instead of reporting a question
        // already open.
        EXPECT_EQ(g.guard.onClose(), OnClose::AskToStopTransfer);
    }
    // The transfer ended while the question was open: Yes is a plain close.
    EXPECT_EQ(g.guard.answered(true), OnStop::PlainClose);
    EXPECT_TRUE(g.guard.mayCancelExchange());

    // After markClosing every close passes straight through, and any answer still arriving changes
    // nothing.
    g.guard.markClosing();
    EXPECT_EQ(g.guard.onClose(), OnClose::Close) << "a second close after ours was held";
    EXPECT_EQ(g.guard.answered(true), OnStop::Nothing) << "a late Yes closed again";
}

TEST(CloseGuard, TheQuestionWarnsOfUnsavedChangesInTheChosenLanguage) {
    Guarded g;
    const QString lost = "will be lost";
    EXPECT_FALSE(g.guard.stopTransferQuestion().contains(lost));
    // A factory image marked loaded and saved is the baseline. The Step then records one flipped
    // bit, which becomes the unsaved change.
    g.edits.image().LoadFactoryImage();
    g.edits.image().configurationLoaded = true;
    g.edits.markSaved();
    {
        const EditedConfiguration::Step step(g.edits);
        g.edits.image().image[kLayoutByte + 1] ^= 0x01;
    }
    ASSERT_TRUE(g.edits.hasUnsavedChanges());
    const QString english = g.guard.stopTransferQuestion();
    EXPECT_TRUE(english.startsWith("A transfer with the display is running.")) << english.toStdString();
    EXPECT_TRUE(english.contains(lost));
    EXPECT_TRUE(english.endsWith("Stop it and close the window?"));
    EXPECT_TRUE(CloseGuard::updateMustFinishText().startsWith("The firmware update is programming"));
    // The same guard gives its text in Polish once the scope installs it, with no need to build
    // the guard again.
    const PolishTextsScope inPolish;
    const QString polish = g.guard.stopTransferQuestion();
    EXPECT_TRUE(polish.contains(QString::fromUtf8("zostaną utracone"))) << polish.toStdString();
    EXPECT_TRUE(polish.endsWith(QString::fromUtf8("Przerwać je i zamknąć okno?")));
}
