#pragma once

// The update offer in the shell: a rail button with a small accent dot, shown only while the update
// check offers a version, and the dialog it opens, which shows the release notes and downloads,
// verifies and installs the update.

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QToolButton>

class QLabel;
class QProgressBar;

namespace vantory {

class PcButton;
class UpdateCheck;
class Updater;

class UpdateDialog : public QDialog {
  Q_OBJECT

 public:
  enum class State { idle, downloading, failed };

  // `updater` may be absent; "Update now" then shows the failure.
  UpdateDialog(UpdateCheck* check, Updater* updater, QWidget* parent = nullptr);

  [[nodiscard]] State state() const { return state_; }
  // The latest fraction shown by the bar, 0.0 to 1.0.
  [[nodiscard]] double progress() const { return progress_; }

  // "Update now" (or "Try again"): clears the failure and runs the updater.
  void startUpdate();

 Q_SIGNALS:
  void stateChanged();

 public Q_SLOTS:
  void reject() override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<void> runUpdater();
  void setState(State state);
  void refresh();
  void retranslate();
  void restyle();

  QPointer<UpdateCheck> check_;
  Updater* updater_;
  State state_ = State::idle;
  double progress_ = 0.0;
  QLabel* title_;
  QLabel* notesHeading_;
  QLabel* notes_;
  QLabel* downloading_;
  QProgressBar* bar_;
  QLabel* failure_;
  PcButton* browser_;
  PcButton* later_;
  PcButton* update_;
};

class UpdateButton : public QToolButton {
  Q_OBJECT

 public:
  UpdateButton(UpdateCheck* check, Updater* updater, QWidget* parent = nullptr);

  // The dialog while it is open.
  [[nodiscard]] UpdateDialog* dialog() const { return dialog_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void restyle();
  void openDialog();

  QPointer<UpdateCheck> check_;
  Updater* updater_;
  QPointer<UpdateDialog> dialog_;
};

}  // namespace vantory
