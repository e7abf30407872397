/*
 * Builds the stock window's fundamentals from an optional company report. The ReportSections
 * constructor walks the report one section at a time. It collects a label and formatted value for
 * each present figure and hands them to a FactGrid, or it turns lists into ReportTable rows.
 * addSection then puts each body under a heading in a panel and records the title. grids_ and
 * tables_ keep raw pointers keyed by section title or table name, so grid() and table() can find
 * them later. FactGrid places its cells by hand on every resize, which is why it reports
 * height-for-width.
 */
#include "ui/features/stock/views/report_sections.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/kit/figures.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/text_line.h"

namespace vantory {
namespace {

// En dash shown for an empty table cell and for an empty trade text.
const QString kReportMissing = QStringLiteral("\u2013");

QString reportLang() {
  return Language::currentName();
}

QString reportDate(const QDateTime& at) {
  // Converted to local time first, so the day shown is the user's, formatted for the current
  // language.
  return formatSkeleton(at.toLocalTime(), QStringLiteral("yMMMd"), reportLang());
}

QString reportTwoDecimals(double v) {
  return formatFixed(reportLang(), v, 2);
}

// A fraction as a percentage with two decimals: 0.1234 → "12.34 %".
QString reportFractionPct(double v) {
  return formatFixed(reportLang(), v * 100, 2) + QStringLiteral(" %");
}

// A share held, without the "+" of a change.
QString reportSharePct(double fraction) {
  QString text = formatPct(fraction * 100, reportLang());
  // formatPct marks positive values with "+", which would make a share held read like a gain.
  if (text.startsWith(QLatin1Char('+'))) text.remove(0, 1);
  return text;
}

// `label` is a QT_TR_NOOP literal that is translated here in the ReportSections context. An absent
// value adds no row, so grids hold only figures that exist.
void addReportRow(FactRows& rows, const char* label, const std::optional<double>& v,
                  QString (*format)(double)) {
  if (v) rows.emplace_back(ReportSections::tr(label), format(*v));
}

// The column's QVBoxLayout is not returned; callers fetch it back through layout() and cast it.
QWidget* reportColumn(QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* layout = new QVBoxLayout(w);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  return w;
}

TextLine* reportSubheading(const QString& text, QWidget* parent) {
  QFont font = Fonts::body(11, QFont::DemiBold);
  font.setLetterSpacing(QFont::PercentageSpacing, 106);
  return new TextLine(text.toUpper(), font, &VantoryColors::muted, parent);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// FactGrid

FactGrid::FactGrid(const FactRows& facts, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("factGrid"));
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Height-for-width lets the parent layout ask heightForWidth, since the row count depends on how
  // many columns fit.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  QFont keyFont = Fonts::body(11, QFont::Medium);
  keyFont.setLetterSpacing(QFont::PercentageSpacing, 104);
  for (const auto& [label, value] : facts) {
    auto* box = new QWidget(this);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(3);
    auto* key = new TextLine(label.toUpper(), keyFont, &VantoryColors::muted, box);
    auto* val = new TextLine(value, Fonts::mono(13.5, QFont::Medium), &VantoryColors::text, box);
    val->setLineHeight(1.25);
    stack->addWidget(key);
    stack->addWidget(val);
    // The stretch keeps key and value at the top of the fixed-height box.
    stack->addStretch(1);
    // The label is stored as given, before upper-casing, so valueOf can match the caller's text.
    cells_.push_back({label, key, val, box});
  }
  // Places the cells at the current width; resizeEvent repeats this for every new size.
  place();
}

QString FactGrid::label(int i) const {
  // at() throws std::out_of_range for an index outside the cells.
  return cells_.at(static_cast<std::size_t>(i)).key->text();
}

QString FactGrid::value(int i) const {
  return cells_.at(static_cast<std::size_t>(i)).value->text();
}

QString FactGrid::valueOf(const QString& label) const {
  // Linear search; with duplicate labels the first one wins.
  for (const Cell& c : cells_) {
    if (c.label == label) return c.value->text();
  }
  return {};
}

QRect FactGrid::cellRect(int i) const {
  return cells_.at(static_cast<std::size_t>(i)).box->geometry();
}

int FactGrid::heightForWidth(int width) const {
  // Without this guard, zero cells would give 0 rows and a height of −kRowGap.
  if (cells_.empty()) return 0;
  const int cols = columnsFor(width);
  // Ceiling division, e.g. 5 cells in 3 columns make 2 rows, so 2 × 38 + 12 = 88 pixels.
  const int rows = (count() + cols - 1) / cols;
  return rows * kRowHeight + (rows - 1) * kRowGap;
}

QSize FactGrid::sizeHint() const {
  // Prefers the width at which three columns begin.
  return {kWideFrom, heightForWidth(kWideFrom)};
}

void FactGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void FactGrid::place() {
  const int cols = columns();
  // Gaps are taken from the width first, and the max with 1 keeps cells from getting a zero or
  // negative width. For example, at 520 pixels each cell is (520 − 32) / 3 = 162 wide.
  const int cellWidth = std::max(1, (width() - (cols - 1) * kColumnGap) / cols);
  for (int i = 0; i < count(); ++i) {
    const int row = i / cols;
    const int col = i % cols;
    // Cells fill row by row, e.g. index 4 with 3 columns goes to row 1, column 1.
    cells_[static_cast<std::size_t>(i)].box->setGeometry(col * (cellWidth + kColumnGap),
                                                         row * (kRowHeight + kRowGap), cellWidth, kRowHeight);
  }
}

// ---------------------------------------------------------------------------------------------
// ReportTable

ReportTable::ReportTable(const QStringList& columns, const std::vector<QStringList>& rows, QWidget* parent)
    : QWidget(parent), rows_(rows) {
  setObjectName(QStringLiteral("reportTable"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(8);
  QFont headFont = Fonts::body(10.5, QFont::DemiBold);
  headFont.setLetterSpacing(QFont::PercentageSpacing, 104);
  for (int c = 0; c < columns.size(); ++c) {
    auto* head = new TextLine(columns[c].toUpper(), headFont, &VantoryColors::muted, this);
    if (c > 0) head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(head, 0, c);
    // The first column stretches three times as much as each figure column.
    grid->setColumnStretch(c, c == 0 ? 3 : 1);
  }
  for (auto& row : rows_) {
    while (row.size() < columns.size()) row.append(QString());
    for (QString& text : row) {
      if (text.isEmpty()) text = kReportMissing;
    }
  }
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    const QStringList& row = rows_[static_cast<std::size_t>(r)];
    for (int c = 0; c < columns.size(); ++c) {
      // The first column is text in the body font; the others are figures in the monospaced font,
      // right-aligned like their headings.
      auto* cell = c == 0 ? new TextLine(row[c], Fonts::body(12.5), &VantoryColors::text, this)
                          : new TextLine(row[c], Fonts::mono(12), &VantoryColors::text, this);
      if (c > 0) cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // Offset by one because grid row 0 holds the headings.
      grid->addWidget(cell, r + 1, c);
    }
  }
}

QString ReportTable::cell(int row, int column) const {
  // The row index is checked by at(), while QStringList::value gives an empty string for a column
  // out of range.
  return rows_.at(static_cast<std::size_t>(row)).value(column);
}

QString insiderTradeWord(const std::string& text) {
  const QString t = qs(text).trimmed();
  const QString lower = t.toLower();
  // Matches the start of the trimmed, lower-cased text, so "Sale at 12.50" becomes "Sold". Any
  // other text is shown trimmed, as it came.
  if (lower.startsWith(QStringLiteral("purchase")) || lower.startsWith(QStringLiteral("buy")))
    return ReportSections::tr("Bought");
  if (lower.startsWith(QStringLiteral("sale")) || lower.startsWith(QStringLiteral("sell")))
    return ReportSections::tr("Sold");
  return t.isEmpty() ? kReportMissing : t;
}

// ---------------------------------------------------------------------------------------------
// ReportSections

ReportSections::ReportSections(const std::optional<CompanyReport>& report, const QString& currency,
                               const FactRows& facts, const std::optional<QString>& description,
                               QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("reportSections"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // A missing report is replaced by a default CompanyReport, so the section checks below run on it
  // unchanged.
  const CompanyReport r = report.value_or(CompanyReport{});

  if (r.hasValuation()) {
    FactRows rows;
    if (r.marketCap)
      rows.emplace_back(tr("Market cap"), formatCompactMoney(currency, reportLang(), *r.marketCap));
    addReportRow(rows, QT_TR_NOOP("P/E (trailing)"), r.trailingPE, reportTwoDecimals);
    addReportRow(rows, QT_TR_NOOP("P/E (forward)"), r.forwardPE, reportTwoDecimals);
    addReportRow(rows, QT_TR_NOOP("PEG"), r.pegRatio, reportTwoDecimals);
    addReportRow(rows, QT_TR_NOOP("P/B"), r.priceToBook, reportTwoDecimals);
    addReportRow(rows, QT_TR_NOOP("EV/EBITDA"), r.enterpriseToEbitda, reportTwoDecimals);
    if (r.trailingEps) rows.emplace_back(tr("EPS (12 months)"), money(*r.trailingEps, currency));
    if (r.sharesOutstanding)
      rows.emplace_back(tr("Shares outstanding"), formatCompact(reportLang(), *r.sharesOutstanding));
    addReportRow(rows, QT_TR_NOOP("Dividend yield"), r.dividendYield, reportFractionPct);
    addReportRow(rows, QT_TR_NOOP("Payout ratio"), r.payoutRatio, reportFractionPct);
    addReportRow(rows, QT_TR_NOOP("Beta"), r.beta, reportTwoDecimals);
    auto* grid = new FactGrid(rows);
    grids_.emplace_back(tr("Valuation & fundamentals"), grid);
    addSection(tr("Valuation & fundamentals"), grid);
  }

  if (r.hasFinancials()) {
    // Amounts in this section use the report's financial currency when it names a non-empty one,
    // else the quote's currency.
    const QString fin =
        r.financialCurrency && !r.financialCurrency->empty() ? qs(*r.financialCurrency) : currency;
    FactRows rows;
    if (r.totalRevenue)
      rows.emplace_back(tr("Revenue"), formatCompactMoney(fin, reportLang(), *r.totalRevenue));
    if (r.revenueGrowth)
      rows.emplace_back(tr("Revenue growth"), formatPct(*r.revenueGrowth * 100, reportLang()));
    addReportRow(rows, QT_TR_NOOP("Gross margin"), r.grossMargins, reportFractionPct);
    addReportRow(rows, QT_TR_NOOP("Operating margin"), r.operatingMargins, reportFractionPct);
    addReportRow(rows, QT_TR_NOOP("Profit margin"), r.profitMargins, reportFractionPct);
    addReportRow(rows, QT_TR_NOOP("Return on equity"), r.returnOnEquity, reportFractionPct);
    // The value is divided by 100 before printing, e.g. 150 is shown as 1.50.
    if (r.debtToEquity) rows.emplace_back(tr("Debt/equity"), reportTwoDecimals(*r.debtToEquity / 100));
    if (r.freeCashflow)
      rows.emplace_back(tr("Free cash flow"), formatCompactMoney(fin, reportLang(), *r.freeCashflow));
    auto* grid = new FactGrid(rows);
    grids_.emplace_back(tr("Financials"), grid);
    addSection(tr("Financials"), grid);
  }

  if (r.earningsDate || r.exDividendDate) {
    FactRows rows;
    if (r.earningsDate) rows.emplace_back(tr("Next earnings"), reportDate(*r.earningsDate));
    if (r.exDividendDate) rows.emplace_back(tr("Ex-dividend date"), reportDate(*r.exDividendDate));
    auto* grid = new FactGrid(rows);
    grids_.emplace_back(tr("Dates"), grid);
    addSection(tr("Dates"), grid);
  }

  {
    // The report's own non-empty text takes priority over the passed description; text of only
    // whitespace is dropped, so it cannot create a section by itself.
    std::optional<QString> about =
        r.about && !r.about->empty() ? std::optional<QString>(qs(*r.about)) : description;
    if (about && about->trimmed().isEmpty()) about.reset();
    FactRows rows;
    if (r.hasCompany()) {
      if (r.sector) rows.emplace_back(tr("Sector"), qs(*r.sector));
      if (r.industry) rows.emplace_back(tr("Industry"), qs(*r.industry));
      if (r.headquarters) rows.emplace_back(tr("Headquarters"), qs(*r.headquarters));
      if (r.employees)
        rows.emplace_back(tr("Employees"), formatNumber(reportLang(), static_cast<double>(*r.employees), 0));
      if (r.website) rows.emplace_back(tr("Website"), qs(*r.website));
    } else {
      // Without company fields in the report, the caller's facts stand in for them.
      rows = facts;
    }
    // The section is added only when at least one of text, facts or officers exists.
    if (about || !rows.empty() || !r.officers.empty()) {
      QWidget* body = reportColumn(nullptr);
      auto* stack = static_cast<QVBoxLayout*>(body->layout());
      if (about) {
        auto* text = new QLabel(*about, body);
        text->setObjectName(QStringLiteral("aboutText"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setFont(Fonts::body(13));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(vantoryColors().text)));
        stack->addWidget(text);
      }
      if (!rows.empty()) {
        auto* grid = new FactGrid(rows, body);
        grids_.emplace_back(tr("About the company"), grid);
        stack->addWidget(grid);
      }
      if (!r.officers.empty()) {
        stack->addWidget(reportSubheading(tr("Leadership"), body));
        std::vector<QStringList> people;
        for (const CompanyOfficer& o : r.officers) people.push_back({qs(o.name), qs(o.title)});
        auto* leaders = new ReportTable({tr("Name"), tr("Title")}, people, body);
        // Keyed by an untranslated name, so table() finds it in any language.
        tables_.emplace_back(QStringLiteral("leadership"), leaders);
        stack->addWidget(leaders);
      }
      addSection(tr("About the company"), body);
    }
  }

  if (r.hasOwnership()) {
    QWidget* body = reportColumn(nullptr);
    auto* stack = static_cast<QVBoxLayout*>(body->layout());
    FactRows rows;
    if (r.insidersPercentHeld)
      rows.emplace_back(tr("Held by insiders"), reportSharePct(*r.insidersPercentHeld));
    if (r.institutionsPercentHeld)
      rows.emplace_back(tr("Held by institutions"), reportSharePct(*r.institutionsPercentHeld));
    if (!rows.empty()) {
      auto* grid = new FactGrid(rows, body);
      grids_.emplace_back(tr("Ownership"), grid);
      stack->addWidget(grid);
    }
    const QStringList holderColumns{tr("Holder"), tr("Held"), tr("Shares"), tr("Date")};
    const auto holderRows = [](const std::vector<CompanyHolder>& holders) {
      std::vector<QStringList> out;
      for (const CompanyHolder& h : holders) {
        // Missing figures stay empty here and ReportTable shows them as the dash.
        out.push_back({qs(h.name), h.pct ? reportSharePct(*h.pct) : QString(),
                       h.shares ? formatCompact(reportLang(), *h.shares) : QString(),
                       h.date ? reportDate(*h.date) : QString()});
      }
      return out;
    };
    const std::pair<const char*, const std::vector<CompanyHolder>*> lists[] = {
        {QT_TR_NOOP("Top institutions"), &r.institutions}, {QT_TR_NOOP("Top funds"), &r.funds}};
    for (const auto& [name, holders] : lists) {
      if (holders->empty()) continue;
      stack->addWidget(reportSubheading(tr(name), body));
      auto* table = new ReportTable(holderColumns, holderRows(*holders), body);
      // The key is the untranslated literal, while the subheading above uses the translation.
      tables_.emplace_back(QString::fromLatin1(name), table);
      stack->addWidget(table);
    }
    addSection(tr("Ownership"), body);
  }

  if (!r.insiderTrades.empty()) {
    std::vector<QStringList> rows;
    for (const InsiderTrade& t : r.insiderTrades) {
      QString who = qs(t.name);
      // The role, when present, follows the name after a middle dot.
      if (!t.role.empty()) who += QStringLiteral(" \u00b7 ") + qs(t.role);
      rows.push_back({who, insiderTradeWord(t.text),
                      t.shares ? formatCompact(reportLang(), *t.shares) : QString(),
                      t.date ? reportDate(*t.date) : QString()});
    }
    auto* table = new ReportTable({tr("Who"), tr("Trade"), tr("Shares"), tr("Date")}, rows);
    // Keyed by the untranslated name, like the other tables.
    tables_.emplace_back(QStringLiteral("Insider activity"), table);
    addSection(tr("Insider activity"), table);
  }
}

void ReportSections::addSection(const QString& title, QWidget* body) {
  // Relies on the constructor having installed its QVBoxLayout before any section is added.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* heading = new SectionTitle(title, this);
  heading->setObjectName(QStringLiteral("reportSectionTitle"));
  layout->addWidget(heading);
  auto* panel = new PcPanel(QString(), 18, 14, this);
  panel->setPadding(16);
  panel->setBody(body);
  layout->addWidget(panel);
  // titles_ is what titles() and empty() read, so only sections that reach this point count.
  titles_.append(title);
}

FactGrid* ReportSections::grid(const QString& title) const {
  // Returns the first grid with that title; an unknown title gives nullptr, which callers must
  // check.
  for (const auto& [name, grid] : grids_) {
    if (name == title) return grid;
  }
  return nullptr;
}

ReportTable* ReportSections::table(const QString& name) const {
  for (const auto& [key, table] : tables_) {
    if (key == name) return table;
  }
  return nullptr;
}

}  // namespace vantory
