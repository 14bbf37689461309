#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/user_interface.h"
#include "gui/run_pictures.h"

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// Turns a file dialog filter of description|pattern pairs ("Rules|*.rls|All|*.*",
// patterns within a pair separated by ';') into Qt's name filters
// ("Rules (*.rls)", "All (*)").
QStringList QtNameFilters(const std::string& filter);

// The UserInterface port built on the widgets of the main window and the loader
// dialog. The forms register their controls with Attach.
//
// On the GUI thread every call acts at once. From any other thread (the learning
// worker) the updates go into one ordered queue that the GUI thread drains in
// time slices, consecutive lines for one memo joined into one append; a call that
// needs an answer or must wait (ShowError, GetText, ChooseFile) first lets the
// queue drain and then runs on the GUI thread while the caller waits. IsChecked,
// which the learning run asks every generation, reads a copy of the check
// boxes' states that the GUI thread keeps up to date and that the caller's own
// SetChecked updates at once, so it never waits. The GUI thread never waits for
// another thread here.
class QtUserInterface : public QObject, public UserInterface {
  Q_OBJECT

 public:
  explicit QtUserInterface(QObject* parent = nullptr);
  ~QtUserInterface() override;

  void Attach(Memo memo, QPlainTextEdit* control);
  void Attach(Edit edit, QLineEdit* control);
  void Attach(Button button, QPushButton* control);
  void Attach(CheckBox box, QCheckBox* control);
  // A file-open dialog: the window it belongs to and its filter string.
  void AttachFileDialog(FileDialog dialog, QWidget* owner, const std::string& filter);
  void AttachLoaderDialog(QDialog* dialog);
  // The window over which error boxes appear when no modal window is open.
  void AttachMainWindow(QWidget* window);

  void ShowError(const std::string& text) override;
  void ShowErrorWithReason(const std::string& text, const std::string& reason) override;
  void AddLine(Memo memo, const std::string& line) override;
  void ClearMemo(Memo memo) override;
  void SetText(Edit edit, const std::string& text) override;
  std::string GetText(Edit edit) override;
  void SetEnabled(Button button, bool enabled) override;
  bool IsChecked(CheckBox box) override;
  void SetChecked(CheckBox box, bool checked) override;
  std::string ChooseFile(FileDialog dialog, int filterIndex) override;
  std::string ChooseFileNear(FileDialog dialog, int filterIndex,
                             const std::string& suggested) override;
  void ShowLoaderDialog() override;
  void EndProgram() override;
  void LearningFinished() override;
  // A balloon at the button with the refusal's words, for a few seconds.
  void CommandRefused(Button button, const std::string& text) override;
  void RunStarted(int32_t covered, int32_t toCover) override;
  void SearchStarted(int32_t rule) override;
  void GenerationDone(int32_t generation, double maxFit, double avgFit) override;
  void RuleTaken(int32_t rule, int32_t covered, int32_t toCover) override;
  void RuleSetChanged(const RuleTableReport& table) override;

  // How long a refusal's balloon stays.
  static constexpr int RefusalMs = 4000;

  // The balloon of the last refusal (nullptr before the first).
  QLabel* Balloon() const;

  // The figures of the last run and the rule set as last reported, as far as
  // the queue has been drained (GUI thread only).
  const RunPictures& Pictures() const { return pictures_; }

  // Picks a file: the dialog asked for, its owner, its name filters and the
  // 1-based entry to select. Returns the path, or an empty string when
  // cancelled. The default shows a non-native QFileDialog, opened where
  // Suggested() points when it is set; tests put their own.
  using FileChooser = std::function<QString(FileDialog dialog, QWidget* owner,
                                            const QStringList& nameFilters, int filterIndex)>;
  FileChooser Chooser;
  // The place a ChooseFileNear call suggests while its dialog is shown: a
  // folder, or a file to select when it exists; empty otherwise.
  const QString& Suggested() const { return suggested_; }
  // The default chooser, for a test that put its own before.
  QString DefaultChoose(FileDialog dialog, QWidget* owner, const QStringList& nameFilters,
                        int filterIndex);

  // Called on the GUI thread after the worker said it has finished.
  std::function<void()> OnLearningFinished;
  // Called at the outermost handler once EndProgram was requested: the program
  // closes the run log and ends.
  std::function<void()> OnProgramEnd;

  // Runs one handler at the boundary with Qt: no exception passes. ProgramEnd
  // ends the handler; anything else shows "Error in <name>!", with what() of
  // the exception as the box's reason when it has one. When the end of
  // the program was requested, an open loader dialog is closed so that its
  // modal showing returns, and the outermost handler calls OnProgramEnd.
  void RunHandler(const char* name, const std::function<void()>& body);

  bool EndRequested() const { return endRequested_.load(); }

  // An error box the core asked for while boxes were held: its text and the
  // reason below it.
  struct HeldBox {
    std::string Text, Reason;
  };
  // Runs `body` on the GUI thread with the error boxes it asks for held back
  // instead of shown, and gives them in order. Boxes asked for from other
  // threads meanwhile are shown as ever.
  std::vector<HeldBox> HoldBoxes(const std::function<void()>& body);

  // Applies the updates queued so far by other threads (GUI thread only).
  void Drain() { DrainQueue(false); }

 private Q_SLOTS:
  // The GUI thread's side of the hand-overs from other threads, invoked by
  // name: whatever they take crosses under this class's own locks, never inside
  // a functor that Qt's event queue carries (the queue's locking is invisible
  // to ThreadSanitizer, which Debian's Qt is not built with).
  void DrainPosted();
  void RunHandedOver();
  void EndPosted();
  void FinishPosted();

 private:
  struct Update {
    enum class Kind {
      AddLine,
      Clear,
      SetText,
      SetEnabled,
      SetChecked,
      Refused,
      RunStarted,
      SearchStarted,
      Generation,
      RuleTaken,
      RuleTable,
    };
    Kind What = Kind::AddLine;
    int Control = 0;
    std::string Text;
    bool Flag = false;
    // The figures: two counts, two reals, a rule table.
    int32_t A = 0, B = 0;
    double X = 0, Y = 0;
    std::shared_ptr<const RuleTableReport> Table;
  };
  static Update Make(Update::Kind what, int control = 0, std::string text = {}, bool flag = false);
  // Applies an update at once on the GUI thread, or queues it from another.
  void Deliver(Update update);

  bool OnGuiThread() const;
  void Post(Update update);
  void PostDrain();
  void DrainQueue(bool timeSliced);
  void Apply(const Update& update);
  // Runs body on the GUI thread after the queue has drained, the calling thread
  // waiting for it; a failure inside reaches the caller.
  void RunOnGui(const std::function<void()>& body);
  QWidget* BoxParent() const;

  std::map<Memo, QPointer<QPlainTextEdit>> memos_;
  std::map<Edit, QPointer<QLineEdit>> edits_;
  std::map<Button, QPointer<QPushButton>> buttons_;
  std::map<CheckBox, QPointer<QCheckBox>> boxes_;
  struct FileDialogInfo {
    QPointer<QWidget> Owner;
    QStringList NameFilters;
    QString LastFolder;
  };
  std::map<FileDialog, FileDialogInfo> fileDialogs_;
  QPointer<QDialog> loader_;
  QPointer<QWidget> mainWindow_;
  QString suggested_;
  void ShowBalloon(QWidget* at, const QString& text);
  QPointer<QLabel> balloon_;
  QTimer balloonTimer_;
  RunPictures pictures_;

  std::mutex mutex_;
  std::deque<Update> queue_;
  bool drainPosted_ = false;

  // The check boxes' states as other threads see them.
  std::vector<std::atomic<bool>> checkedCopy_;  // one per check box row

  std::vector<HeldBox>* heldBoxes_ = nullptr;  // GUI thread only

  std::atomic<bool> endRequested_{false};
  bool endHandled_ = false;
  int handlerDepth_ = 0;
  // RunOnGui: one caller at a time; the body and its failure cross under
  // handOverMutex_.
  std::mutex callerMutex_;
  std::mutex handOverMutex_;
  const std::function<void()>* handedOver_ = nullptr;
  std::exception_ptr handOverFailure_;
};
