#pragma once

// The bug-report form: signed out, an invitation to log in; signed in, a text field and "Send".
// Sending asks whether a short list of details about this computer may go with the report, shows
// the ticket's reference and closes the form; a failure is shown and the text stays.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/records.h"

class QStackedWidget;

namespace vantory {

class PcButton;
class PcTextArea;
class Router;
class TicketsViewModel;

class ReportBugScreen : public QWidget {
  Q_OBJECT

 public:
  // Whether notifications are permitted (no answer counts as no), and the details collector
  // (`collectDeviceDetails` over this window when none is given).
  using Permitted = std::function<bool()>;
  using CollectDetails = std::function<Json(bool notifications)>;

  ReportBugScreen(TicketsViewModel* tickets, Router* router, Permitted notificationsPermitted = {},
                  CollectDetails collect = {}, QWidget* parent = nullptr);

  // The parts, for tests.
  [[nodiscard]] bool showsForm() const;
  [[nodiscard]] PcTextArea* field() const { return field_; }
  [[nodiscard]] PcButton* sendButton() const { return send_; }
  [[nodiscard]] PcButton* logInButton() const { return logIn_; }
  [[nodiscard]] bool sending() const { return sending_; }

  static constexpr int kMaxLength = 4000;

 Q_SIGNALS:
  // A report was sent (with its reference) or a send attempt ended.
  void sent(const QString& displayId);
  void sendEnded();

 private:
  QCoro::Task<> send();
  void followSession();
  void setSending(bool sending);
  void updateSend();

  QPointer<TicketsViewModel> tickets_;
  QPointer<Router> router_;
  Permitted permitted_;
  CollectDetails collect_;
  QStackedWidget* pages_;
  QWidget* signedOut_;
  QWidget* form_;
  PcTextArea* field_;
  PcButton* send_;
  PcButton* logIn_;
  bool sending_ = false;
};

// The consent question over the window of `context`: the details one row each, "Send without"
// (false) and "Send with details" (true); nothing when it is dismissed without a choice.
QCoro::Task<std::optional<bool>> askToSendDetails(QWidget* context, Json details);

}  // namespace vantory
