/*
 * A non-modal tool window, kept on top, that shows a progress bar and a Cancel button.
 * showProgress sets the bar's maximum, centres the window over the owner and shows it. Each show
 * resets the title, button and bar, then runs onShow and applies captionOverride. StepIt advances
 * the bar, and Cancel or Escape runs onCancel.
 */
#include "form2.h"

#include "dialogs.h"
#include "form1.h"

TForm2::TForm2(TForm1* owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      owner_(owner) {
    setModal(false);
    setFixedSize(305, 69);
    setFont(owner->font());
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(8, 16, 289, 16);
    ProgressBar1->setRange(0, 20);
    ProgressBar1->setTextVisible(false);
    Button1 = new QPushButton("Cancel", this);
    Button1->setGeometry(112, 42, 75, 21);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

void TForm2::FormShow() {
    setWindowTitle(tr("Transmission in progress..."));
    Button1->setText(tr("Cancel"));
    ProgressBar1->setValue(0);
    if (onShow) onShow();
    // Applied after onShow, so a non-empty override wins over the default title.
    if (!captionOverride.isEmpty()) setWindowTitle(captionOverride);
}

void TForm2::Button1Click() {
    if (onCancel) onCancel();
}

void TForm2::centre() {
    const QRect r = owner_->frameGeometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
}

// Clamped at the maximum: at 20 of 20, another step leaves 20.
void TForm2::StepIt() { ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressBar1->maximum())); }

void TForm2::showEvent(QShowEvent* e) {
    FormShow();
    QDialog::showEvent(e);
}

// Escape does not hide the window; it acts as Cancel, and only while the button is enabled.
void TForm2::reject() {
    if (Button1->isEnabled()) Button1Click();
}

void TForm2::showProgress(int maximum) {
    // A maximum of 0 or below becomes 1, so the bar keeps a non-empty range.
    ProgressBar1->setMaximum(std::max(maximum, 1));
    centre();
    show();
}

void TForm2::showMessage(const QString& text) { vorkal::dialogs().showMessage(QString(), text, vorkal::MsgIcon::None); }
