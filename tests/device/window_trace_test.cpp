// The window's --log trace: a Receive from the window traced line for line as the
// virtual display saw it.

#include <QFile>
#include <QRegularExpression>
#include <mutex>

#include "device_fixture.h"
#include "trace_log.h"

namespace vorkal::testing {
namespace {

class WindowTrace : public WindowFixture {
protected:
    void TearDown() override {
        StopTraceFile();
        WindowFixture::TearDown();
    }
    // What the display saw, as the program's side of the line: its "<-" is our "->".
    QStringList displaySaw() {
        std::lock_guard lock(seenMutex);
        QStringList swapped;
        for (const std::string& l : seen) {
            const QString line = QString::fromStdString(l);
            if (line.startsWith("<- ")) swapped << "-> " + line.mid(3);
            else if (line.startsWith("-> ")) swapped << "<- " + line.mid(3);
        }
        return swapped;
    }
    std::mutex seenMutex;
    std::vector<std::string> seen;
};

TEST_F(WindowTrace, AReceiveIsTracedLineForLineAsTheDisplaySawIt) {
    sim::VirtualDisplayOptions o = displayOptions();
    o.variant = sim::SimVariant::D84x48Log;
    o.trace = [this](const std::string& line) {
        std::lock_guard lock(seenMutex);
        seen.push_back(line);
    };
    startDisplay(o);
    const QString log = settingsDir.filePath("trace.log");
    QString error;
    ASSERT_TRUE(StartTraceFile(log, &error)) << error.toStdString();
    ASSERT_NO_FATAL_FAILURE(connect());
    form->Button3->click();  // Read
    ASSERT_TRUE(form->config.configurationLoaded);

    // The Receive's own lines, between its start and its end (each line is in the file
    // as soon as it is written).
    static const QRegularExpression traffic(R"(^\S+ \S+ serial: (->|<-) ?(.*)$)");
    const auto readTrace = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QStringList receive;
    bool inside = false;
    for (const QString& line : readTrace().split('\n')) {
        if (line.endsWith("protocol: transfer started")) inside = true;
        if (line.endsWith("protocol: transfer finished")) break;
        if (const auto m = traffic.match(line); inside && m.hasMatch()) receive << m.captured(1) + " " + m.captured(2);
    }
    ASSERT_GE(receive.size(), 2 * 32) << readTrace().toStdString();  // 32 blocks asked and answered
    // Every line of ours is one the display saw, in the same order. A command retried
    // after a late reply shows twice on the display's side and once with its reply on
    // ours (the late reply is thrown away unread). The last command (the layout to show)
    // is not answered: the display may read it a moment after the Receive has ended.
    const auto sawInOrder = [&] {
        const QStringList saw = displaySaw();
        qsizetype at = 0;
        for (const QString& line : receive) {
            at = saw.indexOf(line, at);
            if (at < 0) return false;
            ++at;
        }
        return true;
    };
    const bool sawAll = display->waitFor(sawInOrder, 5000);
    EXPECT_TRUE(sawAll) << "ours:\n"
                        << receive.join('\n').toStdString() << "\ndisplay:\n"
                        << displaySaw().join('\n').toStdString();

    form->Button5->click();  // Close
    display->stop();
    StopTraceFile();
    const QString trace = readTrace();
    for (const char* said : {"serial: open COM42 at 57600 baud", "protocol: Connected, firmware v1.23+",
                             "serial: closed COM42", "protocol: Disconnected"})
        EXPECT_TRUE(trace.contains(said)) << said << "\n" << trace.toStdString();
}

}  // namespace
}  // namespace vorkal::testing
