#pragma once

// The account view: the sign-in form when signed out, the account's details and actions when signed
// in, and the server address at the bottom. Stand-alone (from the welcome view, with a way back) or
// inside the program's window (from the settings).

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/features/account/view_models/account_view_model.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vantory {

class Chevron;
class PcButton;
class PcIconButton;
class PcTextField;
class PrefsRepository;
class Router;
class Segmented;
class TextBlock;
class TextLine;

// Log in or create an account.
class SignedOutForm : public QWidget {
  Q_OBJECT

 public:
  SignedOutForm(AccountContext context, PortfolioViewModel* portfolio, SignInForm::Mode mode,
                QWidget* parent = nullptr);

  [[nodiscard]] SignInForm* form() const { return form_; }
  [[nodiscard]] Segmented* modeSwitch() const { return mode_; }
  [[nodiscard]] PcTextField* nameField() const { return name_; }
  [[nodiscard]] PcTextField* passwordField() const { return password_; }
  [[nodiscard]] PcTextField* emailField() const { return email_; }
  [[nodiscard]] PcButton* submitButton() const { return submit_; }
  [[nodiscard]] QString errorText() const;

  // Checks, signs in or up, and asks the account-switch question when needed.
  QCoro::Task<> submit();

 Q_SIGNALS:
  void signedIn();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  void refresh();
  SignInForm* form_;
  Segmented* mode_;
  QWidget* nameBox_;
  PcTextField* name_;
  PcTextField* password_;
  QWidget* passwordBox_;
  PcTextField* email_;
  QWidget* emailBox_;
  TextBlock* error_;
  PcButton* submit_;
  TextBlock* note_;
};

// The signed-in account: who, its number, its devices and what can be done with it.
class SignedInPanel : public QWidget {
  Q_OBJECT

 public:
  // `removed` runs after "log out and remove data" has erased this device's data.
  SignedInPanel(AccountContext context, std::function<void()> removed, QWidget* parent = nullptr);

  [[nodiscard]] SignedInModel* model() const { return model_; }
  QCoro::Task<> revoke(QString deviceId);
  QCoro::Task<> changeProfile();
  QCoro::Task<> changePassword();
  QCoro::Task<> deleteAccount();
  QCoro::Task<> logOut();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void failed(const QString& text);
  AccountContext context_;
  std::function<void()> removed_;
  SignedInModel* model_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  bool busy_ = false;
};

// The collapsed "Server address" section.
class ServerAddress : public QWidget {
  Q_OBJECT

 public:
  explicit ServerAddress(SessionRepository* session, QWidget* parent = nullptr);

  [[nodiscard]] bool expanded() const;
  void setExpanded(bool expanded);
  [[nodiscard]] PcTextField* field() const { return field_; }
  [[nodiscard]] PcButton* saveButton() const { return save_; }
  [[nodiscard]] QString errorText() const;
  void save();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  QPointer<SessionRepository> session_;
  QPushButton* header_;
  Chevron* chevron_;
  TextLine* headerText_;
  QWidget* body_;
  TextBlock* hint_;
  PcTextField* field_;
  PcButton* save_;
  TextBlock* error_;
};

class AccountScreen : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    // Stand-alone: a full page with its own way back; else inside a floating window.
    bool standalone = false;
    bool create = false;
    // Opened from the welcome view: signing in finishes the first run and opens the main window.
    bool fromWelcome = false;
  };

  AccountScreen(AccountContext context, PortfolioViewModel* portfolio, PrefsRepository& prefs, Router* router,
                Options options, QWidget* parent = nullptr);

  [[nodiscard]] SignedOutForm* signedOut() const { return signedOut_; }
  [[nodiscard]] SignedInPanel* signedIn() const { return signedIn_; }
  [[nodiscard]] ServerAddress* serverAddress() const { return server_; }
  // The back button of the stand-alone page; none in a window (its frame closes it).
  [[nodiscard]] PcIconButton* backButton() const { return back_; }
  void leave();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void finishedSignIn();
  AccountContext context_;
  QPointer<PortfolioViewModel> portfolio_;
  PrefsRepository& prefs_;
  Router* router_;
  Options options_;
  TextLine* title_;
  PcIconButton* back_ = nullptr;
  QVBoxLayout* content_;
  SignedOutForm* signedOut_ = nullptr;
  SignedInPanel* signedIn_ = nullptr;
  ServerAddress* server_;
  // Which account the shown part was built for; the part is rebuilt when this changes.
  std::optional<std::optional<std::int64_t>> shownFor_;
  bool rebuildPending_ = false;
};

// The account card at the top of the settings: who is signed in, or that everything stays on this
// computer. A tap opens the account window.
class AccountPanel : public QWidget {
  Q_OBJECT

 public:
  AccountPanel(SessionRepository* session, std::function<void()> open, QWidget* parent = nullptr);
  [[nodiscard]] QString headline() const;
  [[nodiscard]] QString detail() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  QPointer<SessionRepository> session_;
  QWidget* card_;
  QLabel* icon_;
  TextLine* headline_;
  TextBlock* detail_;
  TextLine* action_;
  QWidget* chevron_;
};

}  // namespace vantory
