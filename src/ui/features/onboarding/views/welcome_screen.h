#pragma once

// The first-run view: what the program is, and the choice between an account and keeping
// everything on this computer.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vantory {

class PortfolioViewModel;
class PrefsRepository;
class Router;
class TextLine;

// Three rising bars in a rounded box.
class LogoMark : public QWidget {
  Q_OBJECT
 public:
  explicit LogoMark(QWidget* parent = nullptr);
  [[nodiscard]] QSize sizeHint() const override { return {kSide, kSide}; }
  static constexpr int kSide = 56;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class WelcomeScreen : public QWidget {
  Q_OBJECT

 public:
  WelcomeScreen(PortfolioViewModel* portfolio, PrefsRepository& prefs, Router* router,
                QWidget* parent = nullptr);

  [[nodiscard]] QPushButton* createAccountButton() const { return create_; }
  [[nodiscard]] QPushButton* logInButton() const { return logIn_; }
  [[nodiscard]] QPushButton* continueButton() const { return continue_; }
  [[nodiscard]] bool working() const { return working_; }

  // Creates "Main", selects it, remembers that the user was welcomed and opens the main window.
  QCoro::Task<void> continueWithoutAccount();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void setWorking(bool working);

  QPointer<PortfolioViewModel> vm_;
  PrefsRepository& prefs_;
  Router* router_;
  QLabel* heading_;
  QLabel* text_;
  QPushButton* create_;
  QPushButton* logIn_;
  QPushButton* continue_;
  QLabel* footer_;
  bool working_ = false;
};

}  // namespace vantory
