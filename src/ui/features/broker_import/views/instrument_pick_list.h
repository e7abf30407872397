#pragma once

// The instruments step: the look-up's progress, the service out of reach said with a way to try
// again, and a card per instrument that was not found as exactly one: pick one of the candidates,
// search by text, or leave it out.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <map>
#include <vector>
#include "ui/features/broker_import/view_models/broker_import_view_model.h"

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace vantory {

class PcTextField;
class ProgressLine;
class TextBlock;
class TextLine;
struct InstrumentPick;

// One instrument waiting for the user.
class InstrumentPickCard : public QWidget {
  Q_OBJECT

 public:
  InstrumentPickCard(BrokerImportViewModel* model, const QString& key, QWidget* parent = nullptr);
  void update(const InstrumentPick& pick);

  [[nodiscard]] const QString& key() const { return key_; }
  [[nodiscard]] QComboBox* candidates() const { return candidates_; }
  [[nodiscard]] PcTextField* searchField() const { return search_; }
  [[nodiscard]] QPushButton* searchButton() const { return searchButton_; }
  [[nodiscard]] QPushButton* leaveOutButton() const { return leaveOut_; }
  [[nodiscard]] TextLine* stateLine() const { return state_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<BrokerImportViewModel> model_;
  QString key_;
  TextLine* label_;
  TextLine* state_;
  QComboBox* candidates_;
  PcTextField* search_;
  QPushButton* searchButton_;
  QPushButton* leaveOut_;
  std::vector<std::string> shownTickers_;  // the candidates the chooser lists
};

class InstrumentPickList : public QWidget {
  Q_OBJECT

 public:
  explicit InstrumentPickList(BrokerImportViewModel* model, QWidget* parent = nullptr);
  void refresh();
  void showProgress();

  [[nodiscard]] InstrumentPickCard* card(const QString& key) const;
  [[nodiscard]] std::vector<InstrumentPickCard*> cards() const { return cards_; }
  [[nodiscard]] QPushButton* retryButton() const { return retry_; }

 private:
  QPointer<BrokerImportViewModel> model_;
  TextBlock* status_;
  ProgressLine* progress_;
  QWidget* unreachable_;
  TextBlock* unreachableText_;
  QPushButton* retry_;
  QVBoxLayout* list_;
  std::vector<InstrumentPickCard*> cards_;
};

}  // namespace vantory
