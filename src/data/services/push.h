#pragma once

// Push registration: tells the server where to deliver push messages for the signed-in
// account, and withdraws it at log-out. The desktop build has no push token source (NoPushTokens),
// so it never sends a token; it still withdraws a server-side token at log-out.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace vantory {

class ApiClient;
class SessionRepository;

// Where push tokens come from on a platform.
class PushTokenSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // The current token, or nothing.
  virtual QCoro::Task<std::optional<QString>> token() = 0;
  // Discards the current token.
  virtual QCoro::Task<> discard() = 0;

 Q_SIGNALS:
  // A refreshed token.
  void refreshed(const QString& token);
};

// The desktop's source: never a token, no refreshes, discarding does nothing.
class NoPushTokens final : public PushTokenSource {
  Q_OBJECT

 public:
  using PushTokenSource::PushTokenSource;
  QCoro::Task<std::optional<QString>> token() override;
  QCoro::Task<> discard() override;
};

class PushRegistrar : public QObject {
  Q_OBJECT

 public:
  // `permitted` tells whether notifications are permitted (LocalNotifier.permitted).
  PushRegistrar(ApiClient& client, SessionRepository& session, PushTokenSource& source,
                std::function<bool()> permitted, QObject* parent = nullptr);

  // Each queues one step; steps run one at a time in call order and never fail to the caller.
  QCoro::Task<> registerDevice();
  QCoro::Task<> unregisterDevice();

 Q_SIGNALS:
  void stepDone();

 private:
  QCoro::Task<> enqueue(std::function<QCoro::Task<>()> step);
  QCoro::Task<> sendToken(QString token);

  ApiClient& client_;
  SessionRepository& session_;
  PushTokenSource& source_;
  std::function<bool()> permitted_;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t served_ = 0;
};

}  // namespace vantory
