#pragma once

// The gate over every page: while the server holds a ban on this installation, a blocking page with
// the server's reason; otherwise, while the signed-in account must change its password, a blocking
// page saying so; otherwise nothing. It covers its parent and re-evaluates whenever the ban guard or
// the session notifies.

#include <QPointer>
#include <QWidget>

class QLabel;

namespace vantory {

class BanGuard;
class SessionRepository;

class AccountGate : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { open, banned, mustChangePassword };

  AccountGate(BanGuard* banGuard, SessionRepository* session, QWidget* parent);

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString body() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void evaluate();
  void retranslate();
  QPointer<BanGuard> banGuard_;
  QPointer<SessionRepository> session_;
  Kind kind_ = Kind::open;
  QLabel* title_;
  QLabel* body_;
};

}  // namespace vantory
