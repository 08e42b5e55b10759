/*
 * Puts every message box and file dialog behind the replaceable dialogs() object, and keeps the
 * rules that sit above it. askOpenFile and askSaveFile start each dialog from FileDialogMemory,
 * keyed by the filter string, and then go through dialogs(). askSaveFile also fixes the extension
 * with the bar-filter helpers and asks before replacing a file, looping until a name is accepted
 * or the dialog is cancelled. QtDialogs builds Qt boxes owned by whichever window stays on top,
 * and Qt file dialogs whose icons come from names alone; ScriptedDialogs queues answers and
 * records each request for tests.
 */
#include "dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>

#include "atomic_file.h"
#include "program_texts.h"
#include "trace_log.h"

namespace vorkal {

namespace {
// The fallback that dialogs() returns whenever no other object is installed; it lives for the
// whole run.
QtDialogs g_qtDialogs;
// Not owned: setDialogs only stores the pointer, so an installed object must outlive its use
// (DialogsGuard resets it).
Dialogs* g_dialogs = nullptr;

QMessageBox::Icon toQtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    // None falls through to NoIcon, as would any value not listed.
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The window a box belongs to. While a window kept above all others is up (the progress
// window), a box owned by the main window would open beneath it, its text and buttons
// covered: the box belongs to that window then, and is kept above as well.
QWidget* BoxOwner() {
    // Message boxes are skipped, so an open box kept on top never becomes the owner of the next
    // one; the first visible stay-on-top window found wins.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint) && !qobject_cast<QMessageBox*>(w))
            return w;
    // May be null when no window of the program is active; the box then has no owner.
    return QApplication::activeWindow();
}

QMessageBox* NewBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                    QMessageBox::StandardButtons buttons) {
    QWidget* owner = BoxOwner();
    auto* box = new QMessageBox(icon, title, text, buttons, owner);
    // A box owned by a stay-on-top window needs the flag itself, or it could still open beneath
    // that window.
    if (owner && (owner->windowFlags() & Qt::WindowStaysOnTopHint)) box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return box;
}

// On top and with the keyboard once shown, whatever was raised or clicked since.
void RaiseWhenShown(QMessageBox* box) {
    // A zero-delay timer runs only once the event loop turns again, inside exec() or after show(),
    // when the box is on screen; with the box as context it is dropped if the box is deleted
    // first.
    QTimer::singleShot(0, box, [box] {
        box->raise();
        box->activateWindow();
    });
}

// A box that blocks until answered: on top, with the keyboard, deleted on return (unless
// its owner went first, taking it along).
int ExecBox(QMessageBox* box) {
    // The QPointer turns null if the owner is destroyed during exec() and takes the box with it;
    // delete on null then does nothing.
    const QPointer<QMessageBox> alive(box);
    RaiseWhenShown(box);
    const int answer = box->exec();
    delete alive.data();
    return answer;
}

QString applicationTitle(const QString& title) {
    // An empty title means the application's display name.
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

// Icons and type names by the name alone. Qt's own provider looks into files whose name
// does not settle their type, and a read of /proc/kmsg or of a FIFO never returns: the
// dialog, typed into, lists a folder on the user-interface thread.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        // A root such as a drive gets the drive icon, not a folder.
        if (info.isRoot()) return icon(Drive);
        return icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        // Qt's own word, from Qt's translation files: held in a variable so that it does
        // not enter the program's own.
        static const char folder[] = "Folder";
        if (info.isDir()) return QApplication::translate("QFileDialog", folder);
        // MatchExtension matches on the name only and never opens the file.
        return mimeTypes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension).comment();
    }

private:
    QMimeDatabase mimeTypes_;
};

// Qt's own dialog (never the desktop's, whose process would look into files by itself),
// with icons that read no file.
void UseDialogThatReadsNoFile(QFileDialog& dlg) {
    // Static because setIconProvider does not take ownership: the provider must outlive every
    // dialog using it.
    static NameOnlyIconProvider provider;
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dlg.setIconProvider(&provider);
}
}  // namespace

Dialogs& dialogs() { return g_dialogs ? *g_dialogs : g_qtDialogs; }
void setDialogs(Dialogs* d) { g_dialogs = d; }

QStringList qtFilterList(const QString& barFilter) {
    const QStringList parts = barFilter.split('|');
    QStringList result;
    // Takes description and pattern in pairs; a trailing description without a pattern is dropped.
    // "Text|*.txt|KML (*.kml)|*.kml" gives "Text (*.txt)" and "KML (*.kml)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        // Qt reads the patterns from the parentheses; add them when the description lacks them.
        if (!desc.contains('(')) desc += " (" + parts[i + 1] + ")";
        result << desc;
    }
    return result;
}

QString withDefaultExtension(const QString& fileName, const QString& ext) {
    if (fileName.isEmpty() || ext.isEmpty()) return fileName;
    // Any suffix counts, even one that belongs to no filter: "a.dat" with ext "txt" stays "a.dat".
    if (!QFileInfo(fileName).suffix().isEmpty()) return fileName;
    return fileName + "." + ext;
}

QStringList filterExtensions(const QString& barFilter, int filterIndex) {
    const QStringList parts = barFilter.split('|');
    // The pattern of choice n sits at part 2(n-1)+1; choice 2 reads part 3.
    const int at = 2 * (filterIndex - 1) + 1;
    QStringList extensions;
    if (filterIndex < 1 || at >= parts.size()) return extensions;
    for (const QString& pattern : parts[at].split(';', Qt::SkipEmptyParts)) {
        const QString p = pattern.trimmed();
        // Only plain "*.ext" patterns give an extension: from "*.txt;*.*;*" only "txt" is kept,
        // since "*.*" has a second star and "*" lacks "*.". "*.tar.gz" gives "tar.gz".
        if (p.startsWith("*.") && p.size() > 2 && p.indexOf(QLatin1Char('*'), 1) < 0) extensions << p.mid(2);
    }
    return extensions;
}

QString withFilterExtension(const QString& fileName, const QString& barFilter, int filterIndex) {
    const QStringList extensions = filterExtensions(barFilter, filterIndex);
    if (fileName.isEmpty() || extensions.isEmpty()) return fileName;
    // Case is ignored: "FLIGHT.KML" under *.kml is kept as typed.
    for (const QString& ext : extensions)
        if (fileName.endsWith("." + ext, Qt::CaseInsensitive)) return fileName;
    // "name." asks for no extension of its own; it gets the type's.
    return fileName + (fileName.endsWith('.') ? "" : ".") + extensions.first();
}

void FileDialogMemory::prepare(FileDialogRequest& request) const {
    const auto found = last_.find(request.filter);
    // A kind of dialog not seen before keeps the caller's own folder and choice.
    if (found == last_.end()) return;
    request.directory = found->second.directory;
    request.filterIndex = found->second.filterIndex;
}

void FileDialogMemory::remember(const FileDialogRequest& request, const FileDialogResult& result) {
    // A cancelled dialog leaves the remembered folder unchanged.
    if (result.fileName.isEmpty()) return;
    // Stores the folder of the chosen file, not the file itself.
    last_[request.filter] = {QFileInfo(result.fileName).absolutePath(), result.filterIndex};
}

FileDialogResult askOpenFile(FileDialogRequest request, FileDialogMemory& memory) {
    memory.prepare(request);
    const FileDialogResult result = dialogs().openFile(request);
    // Opening changes nothing on disk, so the folder is remembered at once.
    memory.remember(request, result);
    return result;
}

QString FileErrorText(const QString& fileName, const QString& reason, bool writing) {
    const QString text = writing ? QCoreApplication::translate("Dialogs", "Cannot write the file %1:\n%2")
                                 : QCoreApplication::translate("Dialogs", "Cannot read the file %1:\n%2");
    return text.arg(fileName, reason);
}

void showFileError(const QString& fileName, const QString& reason, bool writing) {
    dialogs().showMessage(QString(), FileErrorText(fileName, reason, writing), MsgIcon::Error);
}

bool WriteFileOrReport(const QString& fileName, const QByteArray& bytes) {
    QString reason;
    if (WriteFileAtomically(fileName, bytes, &reason)) return true;
    showFileError(fileName, reason, true);
    return false;
}

int filterForTypedName(const QString& fileName, const QString& barFilter, int filterIndex) {
    const auto endsInOneOf = [&](const QStringList& extensions) {
        for (const QString& ext : extensions)
            if (fileName.endsWith("." + ext, Qt::CaseInsensitive)) return true;
        return false;
    };
    if (endsInOneOf(filterExtensions(barFilter, filterIndex))) return filterIndex;
    // Number of choices from the part count: 4 parts give 2; 5 parts give 3, and the third yields
    // no extensions.
    const int choices = int((barFilter.split('|').size() + 1) / 2);
    for (int i = 1; i <= choices; ++i)
        if (i != filterIndex && endsInOneOf(filterExtensions(barFilter, i))) return i;
    return filterIndex;
}

FileDialogResult askSaveFile(FileDialogRequest request, FileDialogMemory& memory) {
    memory.prepare(request);
    for (;;) {
        FileDialogResult result = dialogs().saveFile(request);
        // Cancelled: returned as it is, with an empty name.
        if (result.fileName.isEmpty()) return result;
        // "flight.kml" typed under the text type means a KML file, not "flight.kml.txt".
        result.filterIndex = filterForTypedName(result.fileName, request.filter, result.filterIndex);
        result.fileName = withFilterExtension(result.fileName, request.filter, result.filterIndex);
        // The existence check uses the name after the extension is added, so the question names
        // the file really written.
        if (!request.promptOverwrite || !QFileInfo::exists(result.fileName)) return result;
        const QString name = QDir::toNativeSeparators(result.fileName);
        const QString question =
            QCoreApplication::translate("Dialogs", "%1 already exists.\nDo you want to replace it?").arg(name);
        // No is the default button, so Enter does not replace the file.
        if (dialogs().askYesNo(QString(), question, MsgIcon::Warning, MsgAnswer::No) == MsgAnswer::Yes) return result;
        // Asked again from where the user was, with the choice the user made.
        request.directory = QFileInfo(result.fileName).absolutePath();
        request.filterIndex = result.filterIndex;
    }
}

void QtDialogs::showMessage(const QString& title, const QString& text, MsgIcon icon) {
    // Traced before showing, since exec() blocks until the box is answered.
    TraceShown("message:", text);
    ExecBox(NewBox(toQtIcon(icon), applicationTitle(title), text, QMessageBox::Ok));
}

MsgAnswer QtDialogs::askYesNo(const QString& title, const QString& text, MsgIcon icon, MsgAnswer defaultAnswer) {
    TraceShown("question:", text);
    QMessageBox* box = NewBox(toQtIcon(icon), applicationTitle(title), text, QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(defaultAnswer == MsgAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
    // Any close other than Yes, such as Escape or the title-bar button, counts as No.
    const bool yes = ExecBox(box) == QMessageBox::Yes;
    TraceShown("answer:", yes ? "Yes" : "No");
    return yes ? MsgAnswer::Yes : MsgAnswer::No;
}

void QtDialogs::askYesNoLater(const QString& title, const QString& text, MsgIcon icon, MsgAnswer defaultAnswer,
                              std::function<void(MsgAnswer)> answered) {
    TraceShown("question:", text);
    QMessageBox* box = NewBox(toQtIcon(icon), applicationTitle(title), text, QMessageBox::Yes | QMessageBox::No);
    // The box deletes itself once closed; the window that asked keeps no pointer to it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setDefaultButton(defaultAnswer == MsgAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
    // clickedButton is null when the box closes without a button being clicked, which counts as
    // No; the callback runs once, when finished is emitted.
    QObject::connect(box, &QMessageBox::finished, box, [box, answered = std::move(answered)](int) {
        const bool yes = box->clickedButton() == box->button(QMessageBox::Yes);
        TraceShown("answer:", yes ? "Yes" : "No");
        answered(yes ? MsgAnswer::Yes : MsgAnswer::No);
    });
    box->show();
    RaiseWhenShown(box);
}

void QtDialogs::showMessageLater(const QString& title, const QString& text, MsgIcon icon) {
    TraceShown("message:", text);
    QMessageBox* box = NewBox(toQtIcon(icon), applicationTitle(title), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    RaiseWhenShown(box);
}

MsgAnswer QtDialogs::askRetryCancel(const QString& title, const QString& text, MsgIcon icon) {
    TraceShown("question:", text);
    QMessageBox* box = NewBox(toQtIcon(icon), applicationTitle(title), text, QMessageBox::Retry | QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Retry);
    return ExecBox(box) == QMessageBox::Retry ? MsgAnswer::Retry : MsgAnswer::Cancel;
}

FileDialogResult QtDialogs::openFile(const FileDialogRequest& request) {
    const QStringList filters = qtFilterList(request.filter);
    // Parented to the active window, not BoxOwner: a stay-on-top window is not chosen here.
    QFileDialog dlg(QApplication::activeWindow());
    UseDialogThatReadsNoFile(dlg);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (!request.directory.isEmpty()) dlg.setDirectory(request.directory);
    dlg.setNameFilters(filters);
    // An index outside 1..count leaves the dialog's first filter selected.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dlg.selectNameFilter(filters[request.filterIndex - 1]);
    FileDialogResult result;
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return result;
    result.fileName = dlg.selectedFiles().first();
    // When the selected filter text is not in the list, indexOf gives -1 and the result index 0.
    result.filterIndex = filters.indexOf(dlg.selectedNameFilter()) + 1;
    return result;
}

FileDialogResult QtDialogs::saveFile(const FileDialogRequest& request) {
    const QStringList filters = qtFilterList(request.filter);
    QFileDialog dlg(QApplication::activeWindow());
    UseDialogThatReadsNoFile(dlg);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    if (!request.directory.isEmpty()) dlg.setDirectory(request.directory);
    dlg.setNameFilters(filters);
    // The question before replacing a file comes from askSaveFile, which knows the
    // name that is really written.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
    // A name typed without extension gets the one of the type chosen at that moment.
    const auto followFilter = [&](const QString& chosen) {
        // Choice 2 of "Text|*.txt|KML|*.kml" sets the suffix "kml"; a choice without a plain
        // extension falls back to the request's default extension.
        const QStringList ext = filterExtensions(request.filter, int(filters.indexOf(chosen)) + 1);
        dlg.setDefaultSuffix(ext.isEmpty() ? request.defaultExtension : ext.first());
    };
    // With the dialog as context the connection ends with the dialog, which lives only for this
    // call.
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, followFilter);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dlg.selectNameFilter(filters[request.filterIndex - 1]);
    // filterSelected fires only on a change, so the initial choice needs its suffix set by hand.
    followFilter(dlg.selectedNameFilter());
    FileDialogResult result;
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return result;
    result.fileName = dlg.selectedFiles().first();
    // Kept at least 1, so the index is valid for filterExtensions even when the selected filter is
    // not found.
    result.filterIndex = std::max(1, int(filters.indexOf(dlg.selectedNameFilter())) + 1);
    return result;
}

void ScriptedDialogs::showMessage(const QString& title, const QString& text, MsgIcon icon) {
    // Recorded before onMessage runs, so the script already sees the message in shown.
    shown.push_back({"message", title, text, icon, MsgAnswer::Ok, {}});
    if (onMessage) onMessage(text);
}

MsgAnswer ScriptedDialogs::askYesNo(const QString& title, const QString& text, MsgIcon icon, MsgAnswer defaultAnswer) {
    shown.push_back({"yesno", title, text, icon, defaultAnswer, {}});
    // An empty script answers No, the same as closing the box.
    if (answers.empty()) return MsgAnswer::No;
    MsgAnswer a = answers.front();
    answers.pop_front();
    return a;
}

MsgAnswer ScriptedDialogs::askRetryCancel(const QString& title, const QString& text, MsgIcon icon) {
    shown.push_back({"retrycancel", title, text, icon, MsgAnswer::Retry, {}});
    if (answers.empty()) return MsgAnswer::Cancel;
    MsgAnswer a = answers.front();
    answers.pop_front();
    return a;
}

FileDialogResult ScriptedDialogs::openFile(const FileDialogRequest& request) {
    shown.push_back({"open", {}, {}, MsgIcon::None, MsgAnswer::Ok, request});
    // An empty script gives a default result with an empty name, that is, a cancelled dialog.
    if (fileAnswers.empty()) return {};
    FileDialogResult r = fileAnswers.front();
    fileAnswers.pop_front();
    return r;
}

FileDialogResult ScriptedDialogs::saveFile(const FileDialogRequest& request) {
    shown.push_back({"save", {}, {}, MsgIcon::None, MsgAnswer::Ok, request});
    if (fileAnswers.empty()) return {};
    FileDialogResult r = fileAnswers.front();
    fileAnswers.pop_front();
    return r;
}

QStringList ScriptedDialogs::messages() const {
    QStringList texts;
    for (const Shown& s : shown)
        if (s.kind == "message") texts << s.text;
    return texts;
}

}  // namespace vorkal
