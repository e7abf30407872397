#pragma once

// The fundamentals of the stock window from a company report: valuation, financials, dates, the
// company with its leadership, ownership and insider trades, each section only when it has
// something to show. Also the grid of labelled figures and the small table they are made of.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "data/services/company_report.h"

namespace vantory {

class TextLine;

using FactRows = std::vector<std::pair<QString, QString>>;

// Labelled figures in two columns, or three from 520 pixels of width; labels in upper case.
class FactGrid : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWideFrom = 520;
  static constexpr int kRowHeight = 38;
  static constexpr int kRowGap = 12;
  static constexpr int kColumnGap = 16;

  explicit FactGrid(const FactRows& facts, QWidget* parent = nullptr);
  [[nodiscard]] static int columnsFor(int width) { return width >= kWideFrom ? 3 : 2; }
  [[nodiscard]] int columns() const { return columnsFor(width()); }
  [[nodiscard]] int count() const { return static_cast<int>(cells_.size()); }
  // The shown label (upper case) and value of cell i, and where the cell lies.
  [[nodiscard]] QString label(int i) const;
  [[nodiscard]] QString value(int i) const;
  // The value under a label as given (not upper-cased); empty when absent.
  [[nodiscard]] QString valueOf(const QString& label) const;
  [[nodiscard]] QRect cellRect(int i) const;

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {200, heightForWidth(200)}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  struct Cell {
    QString label;
    TextLine* key;
    TextLine* value;
    QWidget* box;
  };
  std::vector<Cell> cells_;
};

// A small table: upper-case column names over rows of text; a missing cell shows "–".
class ReportTable : public QWidget {
  Q_OBJECT

 public:
  ReportTable(const QStringList& columns, const std::vector<QStringList>& rows, QWidget* parent = nullptr);
  [[nodiscard]] int rowCount() const { return static_cast<int>(rows_.size()); }
  [[nodiscard]] QString cell(int row, int column) const;

 private:
  std::vector<QStringList> rows_;
};

// The text of the "Trade" column: "Bought", "Sold", else the text itself, or "–" when empty.
[[nodiscard]] QString insiderTradeWord(const std::string& text);

class ReportSections : public QWidget {
  Q_OBJECT

 public:
  // `report` none: only the company section from `facts` and `description`, when they have content.
  // `currency` is the quote's, for amounts when the report names no financial currency.
  ReportSections(const std::optional<CompanyReport>& report, const QString& currency, const FactRows& facts,
                 const std::optional<QString>& description, QWidget* parent = nullptr);

  // The section headings in order.
  [[nodiscard]] QStringList titles() const { return titles_; }
  [[nodiscard]] FactGrid* grid(const QString& title) const;
  [[nodiscard]] ReportTable* table(const QString& name) const;
  [[nodiscard]] bool empty() const { return titles_.isEmpty(); }

 private:
  void addSection(const QString& title, QWidget* body);

  QStringList titles_;
  std::vector<std::pair<QString, FactGrid*>> grids_;
  std::vector<std::pair<QString, ReportTable*>> tables_;
};

}  // namespace vantory
