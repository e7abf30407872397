#pragma once

// The portfolio detail window's logic: which tab is open, the overview's rings, key figures and
// positions, the deduction pools and the tax of the fees tab, and the portfolio list with its
// create, rename, delete and move operations. Everything is read from and written through the
// shared portfolio view model; every write answers with the text the user is shown.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "domain/portfolio.h"

namespace vantory {

class PortfolioViewModel;

enum class DetailTab { overview, fees, portfolios };

// What a write did. `message` is the notice after a change, or the reason it failed; both empty when
// the input asked for nothing (a blank amount, an unchanged name).
struct DetailOutcome {
  bool ok = false;
  QString message;

  [[nodiscard]] bool changedNothing() const { return !ok && message.isEmpty(); }
};

// One ring of the overview: a segment per holding, in holding order, and the total in its centre.
struct DetailRing {
  std::vector<double> values;
  QStringList labels;
  double total = 0;
};

// The overview's key figures, in the reference currency.
struct DetailKeyFigures {
  double unrealized = 0;
  double realized = 0;
  double deductions = 0;
  QString currencies;  // the holdings' quote currencies, sorted, joined by " · "
  // Only when a tax percentage is set.
  std::optional<double> gainAfterTax;
  std::optional<double> taxes;
};

// One row of the overview's positions, its texts ready to show.
struct DetailPosition {
  std::string ticker;
  int colorIndex = 0;  // into the seven chart colours, repeating
  QString name;        // short name
  QString detail;      // "avg … · last …"
  QString share;       // of the portfolio's value
  QString value;       // in the reference currency
};

// One live portfolio of the portfolios tab.
struct DetailPortfolio {
  std::string id;
  QString name;
  bool selected = false;
  int holdings = 0;  // open positions
  QString holdingsText;
};

// One holding the move sheet offers.
struct MoveCandidate {
  std::string ticker;
  QString symbol;
  QString sharesText;
};

class PortfolioDetailViewModel : public QObject {
  Q_OBJECT

 public:
  enum class PoolRow { fixed, percent };
  static constexpr int kMaxNameLength = 64;

  PortfolioDetailViewModel(PortfolioViewModel& portfolio, DetailTab initial, QObject* parent = nullptr);

  // The tab the route's query value "tab" asks for: "portfolios" opens that tab, anything else the
  // overview.
  static DetailTab tabFromQuery(const QString& value);

  [[nodiscard]] DetailTab tab() const { return tab_; }
  void setTab(DetailTab tab);
  [[nodiscard]] PortfolioViewModel* portfolio() const;
  [[nodiscard]] QString refCurrency() const;

  // ---- Overview ----
  // False without figures or without open holdings: the overview then only invites a first trade.
  [[nodiscard]] bool hasHoldings() const;
  // Segments by value in the reference currency; centre the portfolio's value.
  [[nodiscard]] DetailRing valueRing() const;
  // Segments by what the holdings cost; centre the portfolio's cost.
  [[nodiscard]] DetailRing costRing() const;
  [[nodiscard]] DetailKeyFigures keyFigures() const;
  [[nodiscard]] std::vector<DetailPosition> positions() const;

  // ---- Fees & tax ----
  [[nodiscard]] bool hasPortfolio() const;
  [[nodiscard]] bool globalDeductions() const;
  DetailOutcome setGlobalDeductions(bool on);
  // The open holdings' tickers, in holding order.
  [[nodiscard]] std::vector<std::string> feeTickers() const;
  // The holding whose pools are edited in per-stock mode: the one chosen while it is still held,
  // else the first; none in whole-portfolio mode or without holdings.
  [[nodiscard]] std::optional<std::string> chosenTicker() const;
  void chooseTicker(const std::string& ticker);
  // False when there is nothing to set pools for: no portfolio, or per-stock mode without holdings.
  [[nodiscard]] bool showsPools() const;
  [[nodiscard]] QString poolTitle() const;
  // The pool's setting, "—" when both parts are 0.
  [[nodiscard]] QString poolSummary(const std::string& poolName) const;
  // Reads `text` as a number; above 0 it is added to (or taken from) the row's part of the pool of
  // the chosen holding, or of the whole portfolio. Anything else changes nothing.
  DetailOutcome adjustPool(const std::string& poolName, PoolRow row, bool add, const QString& text);

  [[nodiscard]] double taxPct() const;
  // The tax percent as the field shows it: up to two decimals, empty at 0.
  [[nodiscard]] QString taxFieldText() const;
  // Percent signs and surrounding blanks are ignored and blank means 0; 0 to 100 is stored.
  DetailOutcome saveTax(const QString& text);
  // "Tax on today's gain: …" when a tax is set and there are figures, else empty.
  [[nodiscard]] QString taxLine() const;

  // ---- Portfolios ----
  [[nodiscard]] std::vector<DetailPortfolio> portfolioRows() const;
  // A portfolio can be deleted while another one is left.
  [[nodiscard]] bool canDelete() const;
  // Holdings can move when there is another portfolio and the selected one holds something.
  [[nodiscard]] bool canMove() const;
  // The trimmed name when it has 1 to 64 characters.
  static std::optional<QString> validName(const QString& text);
  QCoro::Task<DetailOutcome> select(std::string id);
  QCoro::Task<DetailOutcome> create(QString name);
  DetailOutcome rename(const std::string& id, const QString& name);
  DetailOutcome remove(const std::string& id);
  [[nodiscard]] QString nameOf(const std::string& id) const;

  [[nodiscard]] std::vector<MoveCandidate> moveCandidates() const;
  // The live portfolios other than the selected one.
  [[nodiscard]] std::vector<PortfolioRef> moveTargets() const;
  [[nodiscard]] bool moving() const { return moving_; }
  QCoro::Task<DetailOutcome> move(std::vector<std::string> tickers, std::string targetId);

  // The short name views show for a ticker: its instrument's symbol, else its display form.
  [[nodiscard]] QString shortName(const std::string& ticker) const;
  // Percent with up to two decimals in the current language.
  static QString percentText(double pct);

 Q_SIGNALS:
  // The portfolio, the chosen holding or a running move changed.
  void changed();
  void tabChanged();

 private:
  [[nodiscard]] const PortfolioFigures* figures() const;
  // Runs a write, turning a refusal into the text shown for it.
  template <typename Write>
  DetailOutcome attempt(Write&& write, const QString& done);

  QPointer<PortfolioViewModel> portfolio_;
  DetailTab tab_;
  std::optional<std::string> rememberedTicker_;
  bool moving_ = false;
};

}  // namespace vantory
