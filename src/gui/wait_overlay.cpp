/*
 * Shows a modal, borderless, dimmed dialog while a procedure runs on a worker thread. TWait owns
 * the TFrmWait dialog and a TProgressBarDefault that points at it. Its setters and the bar's
 * methods hand each change to the GUI thread and wait for it. Start launches the worker and enters
 * the dialog's modal loop. When the worker ends, it posts a call back that reports any error and
 * lets the dialog close, and only then can exec return.
 */
#include "gui/wait_overlay.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <exception>
#include <thread>

#include "gui/activity_indicator.h"
#include "gui/gui_thread.h"
#include "gui/messages.h"

namespace qor::gui {
namespace {

// These are the fixed layout sizes in pixels. Arrange reads them to place the indicator on the
// left, the labels to its right, and the progress bar along the bottom edge.
constexpr int kWidth = 400;
constexpr int kHeight = 110;
constexpr int kIndicatorSide = 48;
constexpr int kMargin = 16;
constexpr int kProgressHeight = 5;

// This sets both the font size and a fixed height, because Arrange centres the labels by their
// heights.
void SetTitleLook(QLabel* title, int point_size, int height) {
    QFont font = title->font();
    font.setPointSize(point_size);
    title->setFont(font);
    title->setFixedHeight(height);
}

}  // namespace

TFrmWait::TFrmWait(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      lblTitle(new QLabel(this)),
      lblSubTitle(new QLabel(this)),
      indicator(new TActivityIndicator(this)),
      pbWait(new QProgressBar(this)) {
    setObjectName("FrmWait");
    setModal(true);
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    // The opacity is 150 out of 255, which is about 0.59. TWait::SetAlphaBlendValue uses the same
    // scale.
    setWindowOpacity(150 / 255.0);

    lblTitle->setObjectName("lblTitle");
    lblTitle->setWordWrap(true);
    QFont title_font = lblTitle->font();
    title_font.setWeight(QFont::DemiBold);
    lblTitle->setFont(title_font);
    lblSubTitle->setObjectName("lblSubTitle");
    lblSubTitle->setFixedHeight(20);
    indicator->setFixedSize(kIndicatorSide, kIndicatorSide);
    pbWait->setObjectName("pbWait");
    pbWait->setTextVisible(false);
    pbWait->hide();
    Arrange();

    // For an area centred at (960,540), rect().center() of the 400×110 dialog is (199,54), so the
    // top-left corner goes to (761,486).
    const QRect area = parent ? parent->frameGeometry() : QGuiApplication::primaryScreen()->availableGeometry();
    move(area.center() - rect().center());
}

// Two worked cases follow. The indicator's top is (110−48)/2 = 31. The text starts at 80 and is
// 304 wide. With the subtitle, the block is 20+20 = 40, so the labels start at 35. Without it, the
// title alone is 48 high and starts at 31.
void TFrmWait::Arrange() {
    indicator->move(kMargin, (height() - kIndicatorSide) / 2);
    const int left = kMargin * 2 + kIndicatorSide;
    const int text_width = width() - left - kMargin;
    const int block = lblTitle->height() + (lblSubTitle->isHidden() ? 0 : lblSubTitle->height());
    const int top = (height() - block) / 2;
    lblTitle->setGeometry(left, top, text_width, lblTitle->height());
    lblSubTitle->setGeometry(left, top + lblTitle->height(), text_width, lblSubTitle->height());
    pbWait->setGeometry(0, height() - kProgressHeight, width(), kProgressHeight);
}

void TFrmWait::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Arrange();
}

// The flag is set before done(), so any later close or Escape is no longer swallowed.
void TFrmWait::Finish() {
    finished_ = true;
    done(QDialog::Accepted);
}

// Ignoring the event keeps a window-manager close from dismissing the overlay while the procedure
// still runs.
void TFrmWait::closeEvent(QCloseEvent* event) {
    if (finished_) {
        QDialog::closeEvent(event);
    } else {
        event->ignore();
    }
}

// Escape reaches reject(). Until Finish, this does nothing.
void TFrmWait::reject() {
    if (finished_) QDialog::reject();
}

// Capturing by reference is sound only because the call waits for the lambda to run.
TProgressBarDefault& TProgressBarDefault::Show() {
    RunOnGuiThreadAndWait(&FForm, [&] { FForm.pbWait->show(); });
    return *this;
}

TProgressBarDefault& TProgressBarDefault::Hide() {
    RunOnGuiThreadAndWait(&FForm, [&] { FForm.pbWait->hide(); });
    return *this;
}

TProgressBarDefault& TProgressBarDefault::SetMax(int AMax) {
    RunOnGuiThreadAndWait(&FForm, [&] { FForm.pbWait->setMaximum(AMax); });
    return *this;
}

TProgressBarDefault& TProgressBarDefault::SetPosition(int APosition) {
    RunOnGuiThreadAndWait(&FForm, [&] { FForm.pbWait->setValue(APosition); });
    return *this;
}

// The value is read and written inside a single GUI-thread call. For example, at 3, Step() sets 4.
TProgressBarDefault& TProgressBarDefault::Step(int ADelta) {
    RunOnGuiThreadAndWait(&FForm, [&] { FForm.pbWait->setValue(FForm.pbWait->value() + ADelta); });
    return *this;
}

// progress_ binds to *form_, so form_ must stay declared before progress_ for it to be initialised
// first.
TWait::TWait(const QString& ATitle)
    : form_(std::make_unique<TFrmWait>(QApplication::activeWindow())), progress_(*form_) {
    SetTitle(ATitle);
}

TWait::~TWait() = default;

TWait& TWait::SetTitle(const QString& ATitle) {
    RunOnGuiThreadAndWait(form_.get(), [&] {
        form_->lblTitle->setText(ATitle);
        // repaint() draws at once rather than waiting for the next pass of the event loop.
        form_->lblTitle->repaint();
    });
    return *this;
}

TWait& TWait::SetSubTitle(const QString& ASubTitle) {
    RunOnGuiThreadAndWait(form_.get(), [&] {
        form_->lblSubTitle->setText(ASubTitle);
        form_->lblSubTitle->show();
        // The title shrinks to 11 points and 20 pixels so that the title and subtitle fit
        // together. HideSubTitle restores 12 points and 48 pixels.
        SetTitleLook(form_->lblTitle, 11, 20);
        form_->Arrange();
        form_->lblSubTitle->repaint();
    });
    return *this;
}

TWait& TWait::HideSubTitle() {
    RunOnGuiThreadAndWait(form_.get(), [&] {
        form_->lblSubTitle->hide();
        SetTitleLook(form_->lblTitle, 12, 48);
        form_->Arrange();
    });
    return *this;
}

TWait& TWait::SetWidth(int AWidth) {
    RunOnGuiThreadAndWait(form_.get(), [&] {
        const QRect before = form_->geometry();
        form_->setFixedWidth(AWidth);
        // The x shift is half the width change, using integer division. Going from 400 to 500
        // moves the dialog 50 pixels left, while going from 400 to 401 does not move it.
        form_->move(form_->x() - (AWidth - before.width()) / 2, form_->y());
    });
    return *this;
}

TWait& TWait::SetAlphaBlendValue(int AValue) {
    // Out-of-range values are clamped first, so 300 becomes 255, which is fully opaque.
    RunOnGuiThreadAndWait(form_.get(), [&] { form_->setWindowOpacity(qBound(0, AValue, 255) / 255.0); });
    return *this;
}

// failed is written on the worker before it posts, and it is read here only after join. The posted
// call copies failed and error, so it needs nothing from the worker's stack.
bool TWait::Start(const std::function<void()>& AProcess) {
    bool ended = false;
    bool failed = false;
    std::thread worker([&] {
        QString error;
        try {
            AProcess();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            failed = true;
        } catch (...) {
            error = "Erro desconhecido";
            failed = true;
        }
        // Queued, so it is taken up inside the modal loop below even when the
        // procedure ends before the window has appeared.
        QMetaObject::invokeMethod(
            form_.get(),
            [this, &ended, failed, error] {
                if (failed) ShowMessage(MessageKind::Error, error);
                // ended is set before Finish. If the call runs before exec, the check below then
                // skips a modal loop that no Finish would close again.
                ended = true;
                form_->Finish();
            },
            Qt::QueuedConnection);
    });
    HideSubTitle();
    // The flag only changes on this thread, so it cannot change between the
    // test and the loop.
    if (!ended) form_->exec();
    // The worker ends just after posting, so this join waits only for that last step.
    worker.join();
    return !failed;
}

}  // namespace qor::gui
