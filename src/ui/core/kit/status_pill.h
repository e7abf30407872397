#pragma once

// The market-status pill: a dot and a text telling whether a listing's market is open, closed or
// priced once a day, with the next closing or opening time when known.

#include <QDateTime>
#include <QWidget>
#include <optional>

namespace vantory {

class Clock;
struct MarketStatus;

class StatusPill : public QWidget {
  Q_OBJECT

 public:
  enum class State { open, closed, daily };

  StatusPill(State state, std::optional<QDateTime> closesAt, std::optional<QDateTime> opensAt,
             bool compact = false, QWidget* parent = nullptr);

  StatusPill(const MarketStatus& status, bool compact = false, QWidget* parent = nullptr);

  void setStatus(State state, std::optional<QDateTime> closesAt, std::optional<QDateTime> opensAt);
  void setStatus(const MarketStatus& status);
  void setCompact(bool compact);
  // Where "today" comes from; the system clock when not set.
  void setClock(const Clock* clock);

  // The text shown, in the current language.
  [[nodiscard]] QString text() const;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  [[nodiscard]] QFont textFont() const;
  [[nodiscard]] QString timeText(const QDateTime& at) const;
  State state_;
  std::optional<QDateTime> closesAt_;
  std::optional<QDateTime> opensAt_;
  bool compact_;
  const Clock* clock_ = nullptr;
};

}  // namespace vantory
