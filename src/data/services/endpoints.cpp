/*
 * Validates the base addresses of the quote service, the sync server and the update feed, and
 * picks each one from the environment or from the built-in default. All three go through one
 * checker that throws EndpointError naming the variable, so a bad override stops the caller
 * instead of being silently ignored.
 */
#include "data/services/endpoints.h"

#include <QHostAddress>

namespace vantory::endpoints {

namespace {

QUrl checkedBase(const QString& text, const std::string& name) {
  // StrictMode makes QUrl reject malformed text instead of guessing a correction, so isValid
  // catches it.
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    throw EndpointError(name + " must be an http:// or https:// address with a host, not \"" +
                        text.toStdString() + "\"");
  }
  if (url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
    throw EndpointError(name + " must be a plain base address without user, query or fragment, not \"" +
                        text.toStdString() + "\"");
  }
  if (scheme == QLatin1String("http")) {
    const QString host = url.host();
    const QHostAddress address(host);
    const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
                          (!address.isNull() && address.isLoopback());
    if (!loopback) {
      throw EndpointError(
          name + ": plain http is accepted only for a loopback address (127.0.0.1, ::1, localhost); " +
          "use https:// for \"" + host.toStdString() + "\"");
    }
  }
  QUrl base = url;
  QString path = base.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  base.setPath(path);
  return base;
}

}  // namespace

QUrl checkedQuoteBase(const QString& text) {
  return checkedBase(text, kQuoteBaseVariable);
}

QUrl checkedServerUrl(const QString& text, const std::string& name) {
  return checkedBase(text, name);
}

QString defaultServerUrl() {
  const QString value = qEnvironmentVariable(kServerUrlVariable).trimmed();
  // The built-in address is returned unchecked; only an override is validated and normalised.
  if (value.isEmpty()) return QString::fromLatin1(kServerUrl);
  return checkedServerUrl(value, kServerUrlVariable).toString();
}

std::optional<QUrl> quoteBaseFromEnvironment() {
  const QString value = qEnvironmentVariable(kQuoteBaseVariable).trimmed();
  if (value.isEmpty()) return std::nullopt;
  return checkedQuoteBase(value);
}

QUrl updateFeedUrl() {
  const QString value = qEnvironmentVariable(kUpdateBaseVariable).trimmed();
  QUrl base =
      value.isEmpty() ? QUrl(QString::fromLatin1(kUpdateBase)) : checkedBase(value, kUpdateBaseVariable);
  // The checked override has no trailing slash, so appending the feed path, which begins with "/",
  // never doubles it.
  base.setPath(base.path() + QLatin1String(kUpdateFeedPath));
  return base;
}

}  // namespace vantory::endpoints
