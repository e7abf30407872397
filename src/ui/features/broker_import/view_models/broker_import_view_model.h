#pragma once

// Trades from a broker's export file, step by step: the file is read (on a thread of its own, with
// progress), its columns recognised from a broker's preset or the map the user made for the same
// header before, or mapped by hand with a preview of the first rows as they will be read; then the
// instruments are looked up (the ones that stay ambiguous or unknown are picked by the user or left
// out), the portfolio is chosen, and the trades are added in one transaction. The summary says what
// was added, what was already there, what was skipped by type, what was left unresolved and which
// lines could not be read.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/broker_import/broker_columns.h"
#include "data/broker_import/broker_import.h"
#include "data/broker_import/broker_rows.h"
#include "data/broker_import/csv_reader.h"
#include "data/broker_import/instrument_resolver.h"
#include "data/repositories/instrument_repository.h"

namespace vantory {

class Clock;
class MarketData;
class PrefsRepository;
class RecordRepository;

enum class BrokerImportStep {
  file,         // nothing chosen yet, or the file could not be read (`failure`)
  reading,      // the file is being read
  columns,      // the preview, with the mapping of the columns when no preset fits
  instruments,  // looking the instruments up, then the pick list
  portfolio,    // where the trades go
  importing,    // writing
  summary,      // what happened
};

// One row of the preview, as the import will read it; texts ready to show.
struct BrokerPreviewLine {
  int line = 0;
  broker::PreviewRow::Kind kind = broker::PreviewRow::Kind::problem;
  QString date;
  QString side;  // "Buy" / "Sell"
  QString shares;
  QString price;  // with the fee folded in
  QString fee;
  QString currency;
  QString instrument;
  QString note;  // why a row is skipped or cannot be read
};

// An instrument that was not found as exactly one: the user picks one of the candidates (or one
// found by searching), or leaves it out.
struct InstrumentPick {
  broker::InstrumentQuery query;
  QString label;  // what the rows call it: "SE0000115446 · Volvo B"
  int rows = 0;   // trades that wait on it
  broker::Resolution state = broker::Resolution::unknown;
  std::vector<Instrument> candidates;
  std::optional<Instrument> chosen;
  bool leftOut = false;
  // A search typed by the user found nothing because the service was out of reach.
  bool searchUnreachable = false;

  [[nodiscard]] bool settled() const { return chosen.has_value() || leftOut; }
};

// The accounts of the file, and how many trades each has.
struct AccountTrades {
  QString account;  // empty: rows without an account
  int trades = 0;
};

class BrokerImportViewModel : public QObject {
  Q_OBJECT

 public:
  // Without market data nothing can be looked up: every instrument waits for the user, who cannot
  // search either; the screen says so.
  // `clock` is the record log's: trade times are judged against its "now".
  BrokerImportViewModel(RecordRepository& records, PrefsRepository& prefs, MarketData* market,
                        const Clock& clock, QObject* parent = nullptr);
  ~BrokerImportViewModel() override;

  [[nodiscard]] BrokerImportStep step() const { return step_; }
  // The steps as the step bar shows them: file, columns, instruments, portfolio, summary.
  [[nodiscard]] static QStringList stepLabels();
  [[nodiscard]] int stepIndex() const;
  // Why the file could not be read, or the import failed; empty otherwise.
  [[nodiscard]] const QString& failure() const { return failure_; }

  // --- The file.
  // Reads the file at `path` and moves on to the columns. Completes when the file has been read.
  QCoro::Task<void> openFile(QString path);
  [[nodiscard]] const QString& fileName() const { return fileName_; }
  [[nodiscard]] qint64 readDone() const { return readDone_; }
  [[nodiscard]] qint64 readTotal() const { return readTotal_; }

  // --- The columns.
  [[nodiscard]] QStringList header() const;
  // The first few values of a column, for the mapping table.
  [[nodiscard]] QString sample(int column) const;
  [[nodiscard]] std::optional<broker::Column> role(int column) const;
  // Gives the file's column `column` the role (none: not read). A role moves from the column that
  // had it; the column's earlier role is dropped.
  void setRole(int column, std::optional<broker::Column> role);
  // The roles a column can take, in the order the chooser lists them.
  [[nodiscard]] static std::vector<broker::Column> roles();
  [[nodiscard]] static QString roleLabel(broker::Column role);
  // The broker whose export this is ("Avanza"); empty for a file mapped by hand.
  [[nodiscard]] QString presetName() const;
  // True when the map came from a preset that fits the header completely.
  [[nodiscard]] bool recognised() const { return recognised_; }
  // True when the map is the one remembered for this header.
  [[nodiscard]] bool rememberedMapUsed() const { return remembered_; }
  // Whether the mapping table is shown: always for a file mapped by hand; for a recognised file
  // after `editColumns`.
  [[nodiscard]] bool mappingShown() const { return !recognised_ || editing_; }
  void editColumns();
  // What is still to choose before the rows can be read ("Choose a column for: Date, Price").
  [[nodiscard]] QString missingText() const;
  [[nodiscard]] bool columnsComplete() const { return map_.missing().empty(); }
  // The first rows as the import will read them, with the map as it is now.
  [[nodiscard]] std::vector<BrokerPreviewLine> preview() const;
  [[nodiscard]] int rowCount() const;
  // Reads every row with the map, remembers the map for this header (when it is the user's), and
  // looks up the instruments. Completes when they have been looked up.
  QCoro::Task<void> confirmColumns();

  // --- The instruments.
  [[nodiscard]] bool resolving() const { return resolving_; }
  [[nodiscard]] int resolveDone() const { return resolveDone_; }
  [[nodiscard]] int resolveTotal() const { return resolveTotal_; }
  // True when some instrument could not be looked up because the service was out of reach.
  [[nodiscard]] bool serviceUnreachable() const;
  // Looks up the instruments still unknown because the service was out of reach.
  QCoro::Task<void> retryResolve();
  [[nodiscard]] int resolvedCount() const;
  [[nodiscard]] int tradeCount() const { return static_cast<int>(reading_.trades.size()); }
  // The instruments that need the user, in order of first appearance in the file.
  [[nodiscard]] const std::vector<InstrumentPick>& picks() const { return picks_; }
  void choose(const QString& key, const Instrument& instrument);
  void leaveOut(const QString& key);
  // Searches the market for `text` and offers what it finds as the instrument's candidates.
  QCoro::Task<void> search(QString key, QString text);
  [[nodiscard]] bool hasMarket() const { return market_ != nullptr; }
  // Trades whose instrument is not (yet) confirmed; they are not imported.
  [[nodiscard]] int unconfirmedTrades() const;
  void continueToPortfolio();

  // --- The portfolio.
  [[nodiscard]] QStringList portfolioNames() const;  // the live ones
  [[nodiscard]] std::vector<AccountTrades> accounts() const;
  [[nodiscard]] bool perAccount() const { return perAccount_; }
  void setPerAccount(bool perAccount);
  [[nodiscard]] const QString& portfolioName() const { return portfolioName_; }
  void setPortfolioName(const QString& name);
  // Whether importing makes a new portfolio of this name.
  [[nodiscard]] bool isNewPortfolio(const QString& name) const;
  [[nodiscard]] bool canImport() const;
  // Adds the trades; completes at the summary, or back at the portfolio with `failure` when the
  // store refused the whole transaction.
  QCoro::Task<void> runImport();
  [[nodiscard]] qint64 importDone() const { return importDone_; }
  [[nodiscard]] qint64 importTotal() const { return importTotal_; }

  // --- The summary.
  [[nodiscard]] const broker::ImportSummary& summary() const { return summary_; }
  // "3 added · 1 already here"
  [[nodiscard]] QString summaryHeadline() const;
  // "Dividend: 2", one per skipped type.
  [[nodiscard]] QStringList skippedLines() const;
  // "SE0000000001 (lines 4, 9)"
  [[nodiscard]] QStringList unresolvedLines() const;
  // "Line 7: the price is not a number"
  [[nodiscard]] QStringList problemLines() const;

  // --- Moving about.
  [[nodiscard]] bool canGoBack() const;
  void back();
  // Back to the start, to import another file.
  void restart();

 Q_SIGNALS:
  void changed();
  // Reading, looking up and writing report here as they go; the view only redraws its bar.
  void progressed();

 private:
  void setStep(BrokerImportStep step);
  void applyTable(broker::CsvTable table);
  void buildPicks(const std::map<QString, broker::ResolvedInstrument>& answers);
  QCoro::Task<void> resolveKeys(std::vector<broker::InstrumentQuery> queries);
  [[nodiscard]] const broker::SideWords& words() const;

  RecordRepository& records_;
  PrefsRepository& prefs_;
  MarketData* market_;
  const Clock& clock_;
  std::unique_ptr<broker::InstrumentResolver> resolver_;

  BrokerImportStep step_ = BrokerImportStep::file;
  QString failure_;
  QString fileName_;
  qint64 readDone_ = 0;
  qint64 readTotal_ = 0;

  broker::CsvTable table_;
  // The broker whose export this looks like, also when its header differs from what the preset
  // knows: its words read the types, and its name goes into the trades' ids.
  const broker::Preset* preset_ = nullptr;
  bool recognised_ = false;
  broker::ColumnMap map_;
  bool remembered_ = false;
  bool editing_ = false;

  broker::TradeReading reading_;
  bool resolving_ = false;
  int resolveDone_ = 0;
  int resolveTotal_ = 0;
  std::map<QString, Instrument> confirmed_;  // by instrument key
  std::vector<InstrumentPick> picks_;

  bool perAccount_ = false;
  QString portfolioName_;
  qint64 importDone_ = 0;
  qint64 importTotal_ = 0;
  broker::ImportSummary summary_;
  // The coroutines in flight check this when they resume: a restart or a new file makes their
  // answers stale.
  int generation_ = 0;
};

}  // namespace vantory
