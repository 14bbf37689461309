/*
 * Carries the calls of the UserInterface port to the Qt widgets, whichever thread they come from.
 * A call without an answer becomes an Update: on the GUI thread Deliver drains the queue and
 * applies it, elsewhere Post queues it under mutex_ and a posted event has DrainQueue hand it to
 * Apply. A call that must wait for its answer goes through RunOnGui, which lends its body to the
 * GUI thread. RunHandler wraps handlers, turns exceptions into error boxes and carries out a
 * requested end of the program. Controls must be attached first, since Apply drops an update whose
 * control is missing.
 */
#include "gui/qt_user_interface.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QToolTip>
#include <algorithm>
#include <exception>

#include "base/guard.h"
#include "gui/form_support.h"

namespace {

// How long one posted drain may hold the GUI thread before it lets other events
// (painting, input) run and posts itself again for the rest.
constexpr qint64 DrainSliceMs = 25;

// Builds one Qt filter: "Rules" with "*.rls; *.txt" gives "Rules (*.rls *.txt)", while "Rules
// (*.rls)" with "*.rls" comes back as it is instead of naming the pattern twice.
QString FilterEntry(const QString& description, const QString& patterns) {
  QStringList list;
  for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString p = pattern.trimmed();
    if (p.isEmpty()) continue;
    // "*.*" means every file; Qt would ask for a dot in the name.
    list << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
  }
  const QString joined = list.join(QLatin1Char(' '));
  // A description that already names its patterns in brackets keeps its form.
  if (description.trimmed().endsWith(QLatin1Char(')')) &&
      description.contains(QLatin1Char('(') + joined + QLatin1Char(')')))
    return description.trimmed();
  return description.trimmed() + QLatin1String(" (") + joined + QLatin1Char(')');
}

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
  // Parts pair up as 0 with 1, 2 with 3 and so on, so "Rules|*.rls|All|*.*" gives two filters. A
  // last description without its pattern is dropped.
  const QStringList parts = FromCore(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << FilterEntry(parts[i], parts[i + 1]);
  return filters;
}

// The copies get their final number here: atomics can be neither copied nor moved, so the vector
// could not grow later, and the references that Attach hands out rely on its elements staying put.
QtUserInterface::QtUserInterface(QObject* parent)
    : QObject(parent), checkedCopy_(CheckBoxRows().size()) {
  Chooser = [this](FileDialog dialog, QWidget* owner, const QStringList& nameFilters,
                   int filterIndex) {
    return DefaultChoose(dialog, owner, nameFilters, filterIndex);
  };
}

QtUserInterface::~QtUserInterface() {
  // The window that is the balloon's parent may have deleted it already; the QPointer is null then
  // and the delete does nothing.
  delete balloon_;
}

void QtUserInterface::Attach(Memo memo, QPlainTextEdit* control) {
  memos_[memo] = control;
}
void QtUserInterface::Attach(Edit edit, QLineEdit* control) {
  edits_[edit] = control;
}
void QtUserInterface::Attach(Button button, QPushButton* control) {
  buttons_[button] = control;
}
void QtUserInterface::Attach(CheckBox box, QCheckBox* control) {
  boxes_[box] = control;
  // The enum's value is the row's index, and at() throws for a box beyond the rows of
  // CheckBoxRows().
  std::atomic<bool>& copy = checkedCopy_.at(static_cast<size_t>(box));
  // toggled comes only on a change, so the state the box starts with has to be copied by hand.
  copy = control->isChecked();
  connect(control, &QCheckBox::toggled, this, [&copy](bool checked) { copy = checked; });
}
void QtUserInterface::AttachFileDialog(FileDialog dialog, QWidget* owner,
                                       const std::string& filter) {
  fileDialogs_[dialog] = FileDialogInfo{owner, QtNameFilters(filter), QString()};
}
void QtUserInterface::AttachLoaderDialog(QDialog* dialog) {
  loader_ = dialog;
}
void QtUserInterface::AttachMainWindow(QWidget* window) {
  mainWindow_ = window;
}

bool QtUserInterface::OnGuiThread() const {
  // The GUI thread is taken to be the one this object lives in, so the object must be created
  // there.
  return QThread::currentThread() == thread();
}

// --- the queue of updates from other threads ---------------------------------

void QtUserInterface::PostDrain() {
  // Called with mutex_ held.
  drainPosted_ = true;
  // A queued call returns without waiting for the GUI thread, so it cannot deadlock although
  // mutex_ is held; DrainPosted takes the lock later.
  QMetaObject::invokeMethod(this, "DrainPosted", Qt::QueuedConnection);
}

void QtUserInterface::DrainPosted() {
  DrainQueue(true);
}

void QtUserInterface::Post(Update update) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(update));
  // One event serves many updates: a hundred lines posted before the GUI thread gets round to them
  // cause a single drain.
  if (!drainPosted_) PostDrain();
}

void QtUserInterface::DrainQueue(bool timeSliced) {
  // Only the updates queued when the drain began: a worker that keeps adding
  // cannot hold the GUI thread here forever. Updates leave the queue one run at
  // a time, so a drain started by a handler inside Apply carries on in order.
  size_t budget;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With five updates queued the budget is 5; a sixth that arrives meanwhile is left for the
    // posted drain.
    budget = queue_.size();
  }
  QElapsedTimer clock;
  clock.start();
  while (budget > 0) {
    Update update;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A nested drain started from Apply may have emptied the queue while this one still has
      // budget left.
      if (queue_.empty()) break;
      update = std::move(queue_.front());
      queue_.pop_front();
      --budget;
      // Joining stops at the first update of another kind or for another memo, so a Clear between
      // two lines keeps its place. Each joined line costs budget as well, and the test for budget
      // > 0 keeps the unsigned count from wrapping below zero.
      while (update.What == Update::Kind::AddLine && budget > 0 && !queue_.empty() &&
             queue_.front().What == Update::Kind::AddLine &&
             queue_.front().Control == update.Control) {
        update.Text += '\n';
        update.Text += queue_.front().Text;
        queue_.pop_front();
        --budget;
      }
    }
    // mutex_ is free here, so workers can go on posting, and a handler set off by the change can
    // drain again without a deadlock.
    Apply(update);
    // The clock is read after an update is applied, so even a slow one makes progress in each
    // slice.
    if (timeSliced && clock.elapsed() >= DrainSliceMs) break;
  }
  // When updates remain after an unsliced drain, drainPosted_ stays set and nothing is posted: the
  // event already on its way, or a sliced drain further up the stack, takes the rest.
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty())
    drainPosted_ = false;
  else if (timeSliced)
    PostDrain();
}

// Runs on the GUI thread only. A control that was never attached, or has been destroyed since,
// reads as null from its map, and the update is dropped without a word.
void QtUserInterface::Apply(const Update& update) {
  switch (update.What) {
    case Update::Kind::AddLine:
      if (QPlainTextEdit* memo = memos_[static_cast<Memo>(update.Control)])
        memo->appendPlainText(FromCore(update.Text));
      break;
    case Update::Kind::Clear:
      if (QPlainTextEdit* memo = memos_[static_cast<Memo>(update.Control)]) memo->clear();
      break;
    case Update::Kind::SetText:
      if (QLineEdit* edit = edits_[static_cast<Edit>(update.Control)])
        edit->setText(FromCore(update.Text));
      break;
    case Update::Kind::SetEnabled:
      if (QPushButton* button = buttons_[static_cast<Button>(update.Control)])
        button->setEnabled(update.Flag);
      break;
    case Update::Kind::SetChecked:
      if (QCheckBox* box = boxes_[static_cast<CheckBox>(update.Control)])
        box->setChecked(update.Flag);
      break;
    case Update::Kind::Refused:
      if (QPushButton* button = buttons_[static_cast<Button>(update.Control)])
        ShowBalloon(button, FromCore(update.Text));
      break;
    case Update::Kind::RunStarted: pictures_.StartRun(update.A, update.B); break;
    case Update::Kind::SearchStarted: pictures_.StartSearch(update.A); break;
    case Update::Kind::Generation: pictures_.AddGeneration(update.A, update.X, update.Y); break;
    case Update::Kind::RuleTaken: pictures_.AddRule(update.Control, update.A, update.B); break;
    case Update::Kind::RuleTable:
      if (update.Table) pictures_.Table = *update.Table;
      ++pictures_.TableRevision;
      break;
  }
}

QLabel* QtUserInterface::Balloon() const {
  return balloon_;
}

void QtUserInterface::ShowBalloon(QWidget* at, const QString& text) {
  // A child of the button's window rather than a tooltip, which any focus
  // change or pointer movement elsewhere would take away at once, or a
  // window of its own, which would float over other windows: the balloon
  // moves with its window and is covered by what covers it.
  QWidget* window = at->window();
  // The label is a child of one window, so a refusal in another window needs a new one.
  if (balloon_ && balloon_->parentWidget() != window) {
    QLabel* other = balloon_;
    balloon_ = nullptr;
    delete other;
  }
  // Also true when the old label was destroyed together with its window.
  if (!balloon_) {
    balloon_ = new QLabel(window);
    balloon_->setObjectName(QStringLiteral("RefusalBalloon"));
    balloon_->setPalette(QToolTip::palette());
    balloon_->setAutoFillBackground(true);
    balloon_->setFrameStyle(QFrame::Box | QFrame::Plain);
    balloon_->setMargin(4);
    balloon_->setWordWrap(true);
    balloon_->setMaximumWidth(360);
    // Clicks pass through to the controls the balloon covers.
    balloon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    balloonTimer_.setSingleShot(true);
    connect(&balloonTimer_, &QTimer::timeout, this, [this] {
      if (balloon_) balloon_->hide();
    });
  }
  balloon_->setFont(at->font());
  balloon_->setText(text);
  // The size must follow from the new font and text before the placing below uses it.
  balloon_->adjustSize();
  // Below the button's middle, or above it where the window ends first;
  // inside the window's width.
  QPoint place = at->mapTo(window, QPoint(at->width() / 2, at->height()));
  // In a window 300 high, a button from 265 to 290 and a balloon 40 high would reach 330, so the
  // balloon goes to 265 - 40 = 225, just above the button.
  if (place.y() + balloon_->height() > window->height())
    place.setY(at->mapTo(window, QPoint(0, 0)).y() - balloon_->height());
  // A balloon 150 wide in a window 400 wide may start anywhere from 0 to 250. The inner max keeps
  // the upper bound at 0 when the balloon is the wider one, as std::clamp needs its bounds in
  // order.
  place.setX(std::clamp(place.x(), 0, std::max(0, window->width() - balloon_->width())));
  balloon_->move(place);
  balloon_->show();
  balloon_->raise();
  // Starting a running timer begins its time anew, so a second refusal also stays for the full
  // RefusalMs.
  balloonTimer_.start(RefusalMs);
}

void QtUserInterface::RunOnGui(const std::function<void()>& body) {
  // A blocking queued call to the thread's own object would wait for itself forever, so the body
  // is called directly. The drain before it lets the body see what workers queued earlier.
  if (OnGuiThread()) {
    Drain();
    body();
    return;
  }
  // Held until the answer is back, because handedOver_ and handOverFailure_ have room for one
  // caller. The GUI thread returned above and never takes this lock.
  std::lock_guard<std::mutex> caller(callerMutex_);
  {
    std::lock_guard<std::mutex> handOver(handOverMutex_);
    // Only the address is handed over; it stays valid because this thread waits until the body has
    // run.
    handedOver_ = &body;
    handOverFailure_ = nullptr;
  }
  // Qt's blocking call returns once RunHandedOver has run on the GUI thread.
  QMetaObject::invokeMethod(this, "RunHandedOver", Qt::BlockingQueuedConnection);
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> handOver(handOverMutex_);
    handedOver_ = nullptr;
    failure = std::move(handOverFailure_);
  }
  // Thrown again on the caller's own thread, after handOverMutex_ is released.
  if (failure) std::rethrow_exception(failure);
}

void QtUserInterface::RunHandedOver() {
  // Stays locked while the body runs, even through a modal dialog. RunOnGui calls made inside the
  // body take the direct branch and do not ask for this lock again.
  std::lock_guard<std::mutex> handOver(handOverMutex_);
  if (!handedOver_) return;
  try {
    Drain();
    (*handedOver_)();
  } catch (...) {
    // An exception must not travel through Qt's event loop, so it is kept for RunOnGui to throw.
    handOverFailure_ = std::current_exception();
  }
}

// --- the port ----------------------------------------------------------------

QWidget* QtUserInterface::BoxParent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return mainWindow_;
}

void QtUserInterface::ShowError(const std::string& text) {
  ShowErrorWithReason(text, "");
}

void QtUserInterface::ShowErrorWithReason(const std::string& text, const std::string& reason) {
  if (heldBoxes_ && OnGuiThread()) {
    heldBoxes_->push_back(HeldBox{text, reason});
    return;
  }
  // Capturing by reference works because RunOnGui returns only after the body; a worker therefore
  // waits here until the user closes the box.
  RunOnGui([&] {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), FromCore(text),
                    QMessageBox::Ok, BoxParent());
    if (!reason.empty()) box.setInformativeText(FromCore(reason));
    box.exec();
  });
}

QtUserInterface::Update QtUserInterface::Make(Update::Kind what, int control, std::string text,
                                              bool flag) {
  Update update;
  update.What = what;
  update.Control = control;
  update.Text = std::move(text);
  update.Flag = flag;
  return update;
}

void QtUserInterface::Deliver(Update update) {
  if (!OnGuiThread()) return Post(std::move(update));
  // Without this a direct change would overtake queued ones: with "1" queued by a worker and "2"
  // set here, the edit would end up showing "1".
  Drain();
  Apply(update);
}

void QtUserInterface::AddLine(Memo memo, const std::string& line) {
  Deliver(Make(Update::Kind::AddLine, static_cast<int>(memo), line, false));
}

void QtUserInterface::ClearMemo(Memo memo) {
  Deliver(Make(Update::Kind::Clear, static_cast<int>(memo), {}, false));
}

void QtUserInterface::SetText(Edit edit, const std::string& text) {
  Deliver(Make(Update::Kind::SetText, static_cast<int>(edit), text, false));
}

std::string QtUserInterface::GetText(Edit edit) {
  std::string text;
  RunOnGui([&] {
    // An edit that is not attached gives "", the same as an empty one.
    if (QLineEdit* control = edits_[edit]) text = ToCore(control->text());
  });
  return text;
}

void QtUserInterface::SetEnabled(Button button, bool enabled) {
  Deliver(Make(Update::Kind::SetEnabled, static_cast<int>(button), {}, enabled));
}

void QtUserInterface::CommandRefused(Button button, const std::string& text) {
  // On the GUI thread at once, without draining first: the refusal's line
  // stays the last of its pane until the worker's next lines are taken.
  Update update = Make(Update::Kind::Refused, static_cast<int>(button), text, false);
  if (!OnGuiThread()) return Post(std::move(update));
  Apply(update);
}

void QtUserInterface::RunStarted(int32_t covered, int32_t toCover) {
  Update update = Make(Update::Kind::RunStarted);
  update.A = covered;
  update.B = toCover;
  Deliver(std::move(update));
}

void QtUserInterface::SearchStarted(int32_t rule) {
  Update update = Make(Update::Kind::SearchStarted);
  update.A = rule;
  Deliver(std::move(update));
}

void QtUserInterface::GenerationDone(int32_t generation, double maxFit, double avgFit) {
  Update update = Make(Update::Kind::Generation);
  update.A = generation;
  update.X = maxFit;
  update.Y = avgFit;
  Deliver(std::move(update));
}

void QtUserInterface::RuleTaken(int32_t rule, int32_t covered, int32_t toCover) {
  // The rule's number travels in Control, since A and B are taken by the two counts; Apply reads
  // it from there.
  Update update = Make(Update::Kind::RuleTaken, rule);
  update.A = covered;
  update.B = toCover;
  Deliver(std::move(update));
}

void QtUserInterface::RuleSetChanged(const RuleTableReport& table) {
  Update update = Make(Update::Kind::RuleTable);
  // Copied once, so the caller may change its table afterwards while the queued update still holds
  // the old state.
  update.Table = std::make_shared<const RuleTableReport>(table);
  Deliver(std::move(update));
}

bool QtUserInterface::IsChecked(CheckBox box) {
  if (!OnGuiThread()) return checkedCopy_.at(static_cast<size_t>(box)).load();
  Drain();
  QCheckBox* control = boxes_[box];
  return control && control->isChecked();
}

void QtUserInterface::SetChecked(CheckBox box, bool checked) {
  Update update = Make(Update::Kind::SetChecked, static_cast<int>(box), {}, checked);
  if (!OnGuiThread()) {
    // The caller's next IsChecked sees its own change before the box shows it.
    checkedCopy_.at(static_cast<size_t>(box)) = checked;
    return Post(std::move(update));
  }
  Drain();
  // The copy for other threads is not written here: the box's toggled signal brings it up to date.
  Apply(update);
}

QString QtUserInterface::DefaultChoose(FileDialog dialog, QWidget* owner,
                                       const QStringList& nameFilters, int filterIndex) {
  QFileDialog fileDialog(owner);
  fileDialog.setOption(QFileDialog::DontUseNativeDialog);
  fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
  fileDialog.setFileMode(QFileDialog::ExistingFile);
  fileDialog.setNameFilters(nameFilters);
  // filterIndex counts from 1, so 2 selects nameFilters[1]; a value outside the list leaves the
  // dialog's own choice.
  if (filterIndex >= 1 && filterIndex <= nameFilters.size())
    fileDialog.selectNameFilter(nameFilters[filterIndex - 1]);
  FileDialogInfo& info = fileDialogs_[dialog];
  // A suggested place goes before the folder remembered for this dialog.
  if (!suggested_.isEmpty()) {
    const QFileInfo place(suggested_);
    if (place.isDir()) {
      fileDialog.setDirectory(place.absoluteFilePath());
    } else {
      // A file that does not exist yet still opens its folder: "/data/new.rls" shows "/data" with
      // nothing selected.
      fileDialog.setDirectory(place.absolutePath());
      if (place.isFile()) fileDialog.selectFile(place.fileName());
    }
  } else if (!info.LastFolder.isEmpty()) {
    fileDialog.setDirectory(info.LastFolder);
  }
  if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
    return QString();
  QString path = fileDialog.selectedFiles().constFirst();
  // Remembered per dialog and only after a choice; a cancelled dialog leaves the old folder.
  info.LastFolder = QFileInfo(path).absolutePath();
  return path;
}

std::string QtUserInterface::ChooseFile(FileDialog dialog, int filterIndex) {
  std::string path;
  RunOnGui([&] {
    const FileDialogInfo& info = fileDialogs_[dialog];
    // Owner turns null when its window is destroyed, and the dialog then gets the parent an error
    // box would have.
    QWidget* owner = info.Owner ? info.Owner.data() : BoxParent();
    const QString chosen =
        Chooser ? Chooser(dialog, owner, info.NameFilters, filterIndex) : QString();
    // The core opens the file by these bytes: the file system's own encoding.
    const QByteArray bytes = QFile::encodeName(chosen);
    path.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  });
  return path;
}

std::string QtUserInterface::ChooseFileNear(FileDialog dialog, int filterIndex,
                                            const std::string& suggested) {
  std::string path;
  RunOnGui([&] {
    // The file system's own encoding, as the chosen path is given back.
    suggested_ =
        QFile::decodeName(QByteArray(suggested.data(), static_cast<qsizetype>(suggested.size())));
    // ChooseFile already runs on the GUI thread here, so its own RunOnGui calls straight through.
    // suggested_ is cleared on a failure too, or it would steer the next plain ChooseFile.
    try {
      path = ChooseFile(dialog, filterIndex);
    } catch (...) {
      suggested_.clear();
      throw;
    }
    suggested_.clear();
  });
  return path;
}

void QtUserInterface::ShowLoaderDialog() {
  RunOnGui([&] {
    // With the end already requested the dialog is not opened at all. The same test after exec()
    // catches a request made while it was open, and ProgramEnd then unwinds the caller, through
    // RunOnGui if that is a worker.
    if (endRequested_) throw ProgramEnd{};
    if (loader_) loader_->exec();
    if (endRequested_) throw ProgramEnd{};
  });
}

void QtUserInterface::EndProgram() {
  // Set before anything is posted, so that EndPosted finds it. On the GUI thread the flag is
  // enough, because the enclosing RunHandler looks at it once its body is done.
  endRequested_ = true;
  if (!OnGuiThread()) {
    // The end is carried out between events on the GUI thread.
    QMetaObject::invokeMethod(this, "EndPosted", Qt::QueuedConnection);
  }
}

void QtUserInterface::EndPosted() {
  // The empty body is enough: what matters is the end of RunHandler, which acts on endRequested_.
  RunHandler("EndProgram", [] {});
}

void QtUserInterface::LearningFinished() {
  // Queued and not blocking, so the worker can finish without waiting for the GUI thread.
  QMetaObject::invokeMethod(this, "FinishPosted", Qt::QueuedConnection);
}

void QtUserInterface::FinishPosted() {
  // Takes the updates queued by now in one go, so the last figures are in pictures_ before EndRun
  // and before the callback.
  Drain();
  pictures_.EndRun();
  RunHandler("FinishLearning", [this] {
    if (OnLearningFinished) OnLearningFinished();
  });
}

std::vector<QtUserInterface::HeldBox> QtUserInterface::HoldBoxes(
    const std::function<void()>& body) {
  std::vector<HeldBox> held;
  // Keeping the outer list lets calls nest: the inner one gathers its own boxes, then the outer
  // one carries on. It must be put back on an exception too, since held dies with this frame, and
  // the boxes gathered so far are lost with it.
  std::vector<HeldBox>* outer = heldBoxes_;
  heldBoxes_ = &held;
  try {
    body();
  } catch (...) {
    heldBoxes_ = outer;
    throw;
  }
  heldBoxes_ = outer;
  return held;
}

// --- the boundary with Qt ----------------------------------------------------

void QtUserInterface::RunHandler(const char* name, const std::function<void()>& body) {
  // Needs no guard object, since everything the body throws is caught below and the matching
  // decrement is always reached.
  ++handlerDepth_;
  try {
    body();
  } catch (const ProgramEnd&) {
  } catch (const std::exception& failure) {
    // Showing the box can throw as well, and that must not reach Qt either.
    try {
      ShowErrorWithReason(std::string("Error in ") + name + "!", failure.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      ShowError(std::string("Error in ") + name + "!");
    } catch (...) {
    }
  }
  --handlerDepth_;
  if (!endRequested_) return;
  // A click in the loader dialog runs at depth 2 when a handler opened the dialog. If it requests
  // the end, depth falls to 1, reject() makes exec() return, and the handler at depth 1 drops to 0
  // and goes on to OnProgramEnd.
  if (handlerDepth_ > 0) {
    // Inside the loader dialog: end its modal showing; the handler that showed
    // it then meets ProgramEnd.
    if (loader_ && loader_->isVisible()) loader_->reject();
    return;
  }
  if (endHandled_) return;
  // Set before the callback, so that a handler run from within it, or one that comes later, does
  // not call it a second time.
  endHandled_ = true;
  try {
    if (OnProgramEnd) OnProgramEnd();
  } catch (...) {
  }
}
