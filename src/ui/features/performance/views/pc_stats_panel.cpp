/*
 * Shows the performance figures as a panel. A stack switches between a line of explanation, shown
 * when the selected portfolio has no trades, and a scrollable area with the value chart, six key
 * figures and the realised gains of the last twelve months. The panel creates and owns a
 * PerformanceViewModel. Each of its changed signals and each theme change runs refresh, which
 * rewrites every text, colour and chart from the model. A language change runs retranslate for the
 * fixed texts and then refresh, and the range chips call the model's setRange. The read-only
 * accessors at the end return what the widgets currently show.
 */
#include "ui/features/performance/views/pc_stats_panel.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <cmath>

#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/icons.h"
#include "ui/core/kit/bar_chart.h"
#include "ui/core/kit/chip.h"
#include "ui/core/kit/icon_button.h"
#include "ui/core/kit/line_chart.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/core/theme.h"
#include "ui/features/shared/view_models/portfolio_view_model.h"

namespace vantory {
namespace {

// Gain colour at 0 and above, loss colour below.
ColorRef statsSignColor(double value) {
  // Zero counts as a gain, so a break-even figure is shown in the gain colour.
  return value < 0 ? ColorRef(&VantoryColors::loss) : ColorRef(&VantoryColors::gain);
}

// Gain, loss, or muted for 0, as changes are coloured everywhere.
ColorRef statsChangeRole(double value) {
  // Unlike statsSignColor, a value of zero is muted.
  if (value > 0) return &VantoryColors::gain;
  if (value < 0) return &VantoryColors::loss;
  return &VantoryColors::muted;
}

QDateTime statsMonthStart(const YearMonth& m) {
  // Noon on the first of the month, in local time; only the month and year are formatted from it.
  return QDateTime(QDate(m.year, static_cast<int>(m.month), 1), QTime(12, 0));
}

int statsRangeIndex(PerfRange range) {
  // The enum order m1, m6, ytd, y1, all gives indices 0 to 4, which are the slots of chips_ and
  // the numbers in the chips' object names.
  return static_cast<int>(range);
}

}  // namespace

QString perfRangeLabel(PerfRange range) {
  // The strings use the PcStatsPanel translation context, so they are translated together with the
  // panel's other texts.
  switch (range) {
    case PerfRange::m1:
      return PcStatsPanel::tr("1M");
    case PerfRange::m6:
      return PcStatsPanel::tr("6M");
    case PerfRange::ytd:
      return PcStatsPanel::tr("YTD");
    case PerfRange::y1:
      return PcStatsPanel::tr("1Y");
    case PerfRange::all:
      break;
  }
  return PcStatsPanel::tr("All");
}

PcStatsPanel::PcStatsPanel(PortfolioViewModel* portfolio, MarketData* market, QWidget* parent)
    : PcPanel({}, 18, 14, parent),
      portfolio_(portfolio),
      vm_(new PerformanceViewModel(portfolio, market, this)),
      stack_(new QStackedWidget()) {
  // The title is supplied as a function, which returns the current translation each time it is
  // called.
  setTitleSource([] { return PcStatsPanel::tr("Stats"); });

  // Without trades: one line of explanation.
  placeholder_ = new QLabel();
  placeholder_->setObjectName(QStringLiteral("statsPlaceholder"));
  placeholder_->setWordWrap(true);
  placeholder_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  placeholder_->setFont(Fonts::body(13));
  stack_->addWidget(placeholder_);

  // The content keeps its least height and scrolls in a lower panel.
  scroll_ = new QScrollArea();
  scroll_->setObjectName(QStringLiteral("statsScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("statsContent"));
  // Below this height the content stops shrinking and the scroll area scrolls it; horizontal
  // scrolling is off.
  content->setMinimumHeight(kMinContentHeight);
  scroll_->setWidget(content);
  // The viewport and the content are left unfilled so that the panel's own background shows
  // through.
  scroll_->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  stack_->addWidget(scroll_);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* upper = new QHBoxLayout();
  upper->setSpacing(16);
  column->addLayout(upper, 1);

  // The value chart: heading, gain over the period, the line and the range chips.
  auto* chartBox = new QVBoxLayout();
  chartBox->setSpacing(6);
  upper->addLayout(chartBox, 3);
  auto* headingRow = new QHBoxLayout();
  headingRow->setSpacing(4);
  const TextStyle keyStyle = PcText::keyLabel(vantoryColors().muted, 10, 0.03);
  heading_ = new TextLine({}, keyStyle.font, &VantoryColors::muted);
  heading_->setObjectName(QStringLiteral("valueHeading"));
  info_ = new PcIconButton(IconName::info, 18, 13, {});
  info_->setObjectName(QStringLiteral("valueInfo"));
  // Qt::TabFocus lets the info button take focus from the keyboard but not from a click.
  info_->setFocusPolicy(Qt::TabFocus);
  headingRow->addWidget(heading_);
  headingRow->addWidget(info_);
  headingRow->addStretch(1);
  chartBox->addLayout(headingRow);

  auto* gainRow = new QHBoxLayout();
  gainRow->setSpacing(0);
  gain_ = new TextLine({}, Fonts::mono(20, QFont::Medium), &VantoryColors::gain);
  gain_->setObjectName(QStringLiteral("periodGain"));
  period_ = new TextLine({}, Fonts::body(12.5), &VantoryColors::muted);
  period_->setObjectName(QStringLiteral("periodLabel"));
  gainRow->addWidget(gain_, 0, Qt::AlignBottom);
  gainRow->addWidget(period_, 0, Qt::AlignBottom);
  gainRow->addStretch(1);
  chartBox->addLayout(gainRow);

  chart_ = new LineChart();
  chart_->setObjectName(QStringLiteral("valueChart"));
  chart_->setMinimumHeight(60);
  chart_->setFormatters(
      [](double ms) {
        return formatSkeleton(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms)).toLocalTime(),
                              QStringLiteral("yMMMd"), Language::currentName());
      },
      [this](double value) {
        return formatMoney(qs(vm_->refCurrency()), Language::currentName(), value, 0);
      });
  chartBox->addWidget(chart_, 1);

  status_ = new TextLine({}, Fonts::body(11.5), &VantoryColors::loss);
  status_->setObjectName(QStringLiteral("statsStatus"));
  chartBox->addWidget(status_);

  auto* chipRow = new QHBoxLayout();
  chipRow->setSpacing(6);
  for (PerfRange range : kPerfRanges) {
    auto* chip = new PcChip(perfRangeLabel(range));
    chip->setObjectName(QStringLiteral("range-%1").arg(statsRangeIndex(range)));
    // The task is not awaited; the model's changed signals bring the new state back through
    // refresh.
    connect(chip, &QAbstractButton::clicked, this,
            [this, range] { static_cast<void>(vm_->setRange(range)); });
    chips_[static_cast<std::size_t>(statsRangeIndex(range))] = chip;
    chipRow->addWidget(chip);
  }
  chipRow->addStretch(1);
  chartBox->addLayout(chipRow);

  // The key figures: two columns of label above value.
  auto* figures = new QGridLayout();
  figures->setHorizontalSpacing(10);
  figures->setVerticalSpacing(12);
  // Cell i goes to row i / 2 and column i % 2, so six figures fill rows 0 to 2; for example, i = 5
  // lands at row 2, column 1. The stretch on row 3 takes the spare height and keeps the figures at
  // the top.
  for (int i = 0; i < kFigureCount; ++i) {
    auto* cell = new QVBoxLayout();
    cell->setSpacing(3);
    auto* label = new TextLine({}, keyStyle.font, &VantoryColors::muted);
    auto* value = new TextLine({}, Fonts::mono(13, QFont::Medium), &VantoryColors::text);
    label->setObjectName(QStringLiteral("figureLabel-%1").arg(i));
    value->setObjectName(QStringLiteral("figureValue-%1").arg(i));
    cell->addWidget(label);
    cell->addWidget(value);
    figures->addLayout(cell, i / 2, i % 2);
    figureLabels_[static_cast<std::size_t>(i)] = label;
    figureValues_[static_cast<std::size_t>(i)] = value;
  }
  figures->setRowStretch(3, 1);
  upper->addLayout(figures, 2);

  // Realised gains of the last twelve months.
  monthsHeading_ = new TextLine({}, Fonts::title(13.5), &VantoryColors::text);
  monthsHeading_->setObjectName(QStringLiteral("monthsHeading"));
  column->addWidget(monthsHeading_);
  months_ = new BarChart();
  months_->setObjectName(QStringLiteral("monthChart"));
  months_->setColumns(3);
  months_->setValueFormatter([this](double gain) {
    // Months without a realised gain show a dash instead of a zero amount.
    if (gain == 0) return QStringLiteral("—");
    return formatSignedMoney(gain, qs(vm_->refCurrency()), Language::currentName(), 0);
  });
  column->addWidget(months_);

  setBody(stack_);
  // Theme changes also go through refresh, because that is where the colours are applied.
  connect(vm_, &PerformanceViewModel::changed, this, &PcStatsPanel::refresh);
  connect(&Theme::instance(), &Theme::changed, this, &PcStatsPanel::refresh);
  // Fills every text once; retranslate ends by calling refresh.
  retranslate();
}

PcStatsPanel::~PcStatsPanel() {
  // After dispose the model stops reloading and emitting changed, so nothing reaches refresh while
  // the panel is being destroyed.
  vm_->dispose();
}

void PcStatsPanel::changeEvent(QEvent* event) {
  // Only the language is handled here; theme changes arrive through Theme::changed.
  if (event->type() == QEvent::LanguageChange) retranslate();
  PcPanel::changeEvent(event);
}

void PcStatsPanel::retranslate() {
  placeholder_->setText(
      tr("Your returns, realized gains and best and worst trades show here once you've logged some trades."));
  // Upper-cased after translation, so translators work with the text in normal case.
  heading_->setText(tr("Portfolio value").toUpper());
  info_->setToolTip(tr("Gain excludes money you put in or took out during the period."));
  info_->setAccessibleName(info_->toolTip());
  for (PerfRange range : kPerfRanges) {
    PcChip* chip = chips_[static_cast<std::size_t>(statsRangeIndex(range))];
    chip->setText(perfRangeLabel(range));
    chip->setAccessibleName(chip->text());
    // A new text may change the chip's width, so its size hint is refreshed.
    chip->updateGeometry();
  }
  // QT_TR_NOOP only marks the strings for extraction; tr below translates them each time
  // retranslate runs. Label i is set here by index, while refresh sets the values by casting a
  // Figure to an index.
  const char* labels[kFigureCount] = {QT_TR_NOOP("Total return"),  QT_TR_NOOP("Realized this year"),
                                      QT_TR_NOOP("Win rate"),      QT_TR_NOOP("Fees & tax"),
                                      QT_TR_NOOP("Best position"), QT_TR_NOOP("Worst position")};
  for (int i = 0; i < kFigureCount; ++i) {
    figureLabels_[static_cast<std::size_t>(i)]->setText(tr(labels[i]).toUpper());
  }
  monthsHeading_->setText(tr("Realized per month"));
  refresh();
}

void PcStatsPanel::refresh() {
  const VantoryColors& c = vantoryColors();
  // The placeholder colour is set before the early return, so a theme change reaches it while it
  // is shown.
  placeholder_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.muted)));
  if (vm_->empty()) {
    stack_->setCurrentWidget(placeholder_);
    return;
  }
  stack_->setCurrentWidget(scroll_);
  const QString locale = Language::currentName();
  const QString currency = qs(vm_->refCurrency());

  // The chart and the gain over its period.
  const PerfRange shownRange = vm_->historyRange().value_or(vm_->range());
  // Three cases: while loading, the last gain is hidden; an empty history shows a dash; otherwise
  // the signed gain is shown in the reference currency with no decimals.
  if (vm_->loading()) {
    gain_->setText(tr("Loading…"));
    gain_->setColor(&VantoryColors::muted);
    period_->setText({});
  } else if (vm_->history().empty()) {
    // No history drawn (none fetched, or too little): a gain of zero would be a made-up figure.
    gain_->setText(QStringLiteral("—"));
    gain_->setColor(&VantoryColors::muted);
    period_->setText(QStringLiteral("  ") + tr("over %1").arg(perfRangeLabel(shownRange)));
  } else {
    const double gain = vm_->periodGain();
    gain_->setText(formatSignedMoney(gain, currency, locale, 0));
    gain_->setColor(statsSignColor(gain));
    period_->setText(QStringLiteral("  ") + tr("over %1").arg(perfRangeLabel(shownRange)));
  }
  std::vector<ChartPoint> points;
  points.reserve(vm_->history().size());
  for (const ValuePoint& p : vm_->history()) {
    // Instant ticks divided by 1000 give the milliseconds that the date formatter expects.
    points.push_back({static_cast<double>(p.at.time_since_epoch().count()) / 1000.0, p.value});
  }
  chart_->setPoints(std::move(points));
  const auto& failed = vm_->failedTicker();
  const QString failure = failed ? tr("No price history for %1 could be fetched.")
                                       .arg(portfolio_ ? qs(portfolio_->displaySymbol(*failed)) : qs(*failed))
                                 : QString();
  status_->setText(failure);
  // Said once: inside the chart when nothing is drawn, under it when an older line still shows.
  status_->setVisible(!failure.isEmpty() && !vm_->history().empty());
  // The chart placeholder shows only when no line is drawn. Loading takes precedence over a
  // failure; with neither, it says the period has too little data.
  if (vm_->loading())
    chart_->setPlaceholder(tr("Loading price history…"));
  else if (!failure.isEmpty())
    chart_->setPlaceholder(failure);
  else
    chart_->setPlaceholder(tr("Not enough price history for this period."));
  for (PerfRange range : kPerfRanges) {
    // The chips follow the selected range at once, even before its history arrives.
    chips_[static_cast<std::size_t>(statsRangeIndex(range))]->setSelected(range == vm_->range());
  }

  // Key figures.
  auto setFigure = [this](Figure f, const QString& text, ColorRef color) {
    TextLine* value = figureValues_[static_cast<std::size_t>(f)];
    value->setText(text);
    value->setColor(color);
  };
  const double total = vm_->totalReturnPct();
  setFigure(Figure::totalReturn, formatPct(total, locale), statsSignColor(total));
  const double realized = vm_->realizedThisYear();
  setFigure(Figure::realizedThisYear, formatSignedMoney(realized, currency, locale, 0),
            statsChangeRole(realized));
  const WinRate wins = vm_->wins();
  setFigure(Figure::winRate, tr("%1 of %2").arg(wins.wins).arg(wins.sales), &VantoryColors::text);
  const auto& figures = vm_->figures();
  // Deductions and tax are added into one figure, which reads 0 without figures.
  const double fees = figures ? figures->deductions() + figures->tax() : 0.0;
  setFigure(Figure::feesTax, formatMoney(currency, locale, fees, 0), &VantoryColors::text);
  // A missing holding shows a dash. Otherwise the symbol and return are shown, coloured like a
  // change, so a 0 % return is muted.
  auto position = [this, &locale](const std::optional<Holding>& h) -> std::pair<QString, ColorRef> {
    if (!h) return {QStringLiteral("—"), &VantoryColors::text};
    const QString symbol = portfolio_ ? qs(portfolio_->displaySymbol(h->ticker)) : qs(h->ticker);
    const double pct = h->returnPct();
    return {symbol + QLatin1Char(' ') + formatPct(pct, locale), statsChangeRole(pct)};
  };
  const auto [bestText, bestColor] = position(vm_->best());
  setFigure(Figure::best, bestText, bestColor);
  const auto [worstText, worstColor] = position(vm_->worst());
  setFigure(Figure::worst, worstText, worstColor);

  // Realised per month.
  const std::vector<MonthGain> months = vm_->lastMonths(12);
  std::vector<ChartBar> bars;
  bars.reserve(months.size());
  for (const MonthGain& m : months) {
    bars.push_back({formatSkeleton(statsMonthStart(m.month), QStringLiteral("MMM"), locale), m.gain});
  }
  months_->setBars(std::move(bars));
  // months is captured by value, so bar index i maps to the month from this refresh; the locale is
  // read again at hover time.
  months_->setHoverFormatter([months, currency](int index, const ChartBar& bar) -> QString {
    const QString locale = Language::currentName();
    const QString when = formatSkeleton(statsMonthStart(months.at(static_cast<std::size_t>(index)).month),
                                        QStringLiteral("yMMMM"), locale);
    return when + QStringLiteral(" · ") + formatSignedMoney(bar.value, currency, locale, 2);
  });
}

// The accessors below read back what the widgets show, not the model's values.
bool PcStatsPanel::showsPlaceholder() const {
  return stack_->currentWidget() == placeholder_;
}

QString PcStatsPanel::placeholderText() const {
  return placeholder_->text();
}

QString PcStatsPanel::periodGainText() const {
  return gain_->text();
}

QColor PcStatsPanel::periodGainColor() const {
  return gain_->color();
}

QString PcStatsPanel::periodText() const {
  return period_->text();
}

QString PcStatsPanel::statusText() const {
  // Empty whenever the status line is hidden, which is the case when there is no failure or the
  // failure is shown inside the chart.
  return status_->isVisibleTo(this) ? status_->text() : QString();
}

QString PcStatsPanel::figureLabel(Figure figure) const {
  return figureLabels_[static_cast<std::size_t>(figure)]->text();
}

QString PcStatsPanel::figureText(Figure figure) const {
  return figureValues_[static_cast<std::size_t>(figure)]->text();
}

QColor PcStatsPanel::figureColor(Figure figure) const {
  return figureValues_[static_cast<std::size_t>(figure)]->color();
}

QString PcStatsPanel::infoTooltip() const {
  return info_->toolTip();
}

QAbstractButton* PcStatsPanel::rangeChip(PerfRange range) const {
  return chips_[static_cast<std::size_t>(statsRangeIndex(range))];
}

}  // namespace vantory
