/*
 * Runs push-token work one step at a time in call order. enqueue gives each step a ticket, waits
 * on stepDone until served_ reaches it, runs the step, logs any exception, then advances served_
 * and emits stepDone. A refreshed token is queued as a send. Registration fetches a token only
 * while signed in and permitted. Withdrawal deletes the server's token, then discards the
 * source's.
 */
#include "data/services/push.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QPointer>

#include "data/logging.h"
#include "data/repositories/session_repository.h"
#include "data/services/api_client.h"

namespace vantory {

QCoro::Task<std::optional<QString>> NoPushTokens::token() {
  co_return std::nullopt;
}

QCoro::Task<> NoPushTokens::discard() {
  co_return;
}

PushRegistrar::PushRegistrar(ApiClient& client, SessionRepository& session, PushTokenSource& source,
                             std::function<bool()> permitted, QObject* parent)
    : QObject(parent), client_(client), session_(session), source_(source), permitted_(std::move(permitted)) {
  connect(&source_, &PushTokenSource::refreshed, this, [this](const QString& token) {
    // The queued step may run later, so it captures its own copy of the token.
    QString copy = token;
    (void)enqueue([this, copy]() { return sendToken(copy); });
  });
}

QCoro::Task<> PushRegistrar::enqueue(std::function<QCoro::Task<>()> step) {
  // This is checked after each suspension, so a registrar destroyed in the meantime ends the step
  // without touching its members.
  QPointer<PushRegistrar> self(this);
  const std::uint64_t ticket = nextTicket_++;
  while (self && served_ != ticket) co_await qCoro(this, &PushRegistrar::stepDone);
  if (!self) co_return;
  try {
    co_await step();
  } catch (const std::exception& e) {
    qCWarning(lcSync).noquote() << "Push registration:" << e.what();
  }
  if (!self) co_return;
  // served_ advances even after a failed step, so one failure never stalls the steps behind it.
  ++served_;
  Q_EMIT stepDone();
}

QCoro::Task<> PushRegistrar::sendToken(QString token) {
  if (!session_.signedIn()) co_return;
  Json body = Json::object();
  body["token"] = token.toStdString();
  (void)co_await client_.put(QStringLiteral("/v1/me/push-token"), std::move(body), *session_.token());
}

QCoro::Task<> PushRegistrar::registerDevice() {
  return enqueue([this]() -> QCoro::Task<> {
    if (!session_.signedIn() || !permitted_ || !permitted_()) co_return;
    const std::optional<QString> token = co_await source_.token();
    if (token) co_await sendToken(*token);
  });
}

QCoro::Task<> PushRegistrar::unregisterDevice() {
  return enqueue([this]() -> QCoro::Task<> {
    if (session_.signedIn()) {
      try {
        (void)co_await client_.del(QStringLiteral("/v1/me/push-token"), *session_.token(), std::nullopt,
                                   ApiClient::kLogOutTimeout);
      } catch (const ApiError&) {
        // Withdrawal is best effort: the session ends at log-out anyway.
      }
    }
    // This runs even when signed out or when the withdrawal failed.
    co_await source_.discard();
  });
}

}  // namespace vantory
