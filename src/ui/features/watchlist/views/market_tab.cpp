/*
 * Builds the market tab: a row of tappable price tiles from a fixed symbol table, a news panel of
 * headline rows, and a muted footer note. The constructor lays the widgets out once and connects
 * refresh to the view model's changed signal. refresh rewrites tile names and prices in place, but
 * removes and recreates every headline row and separator each time it runs. A tile tap pushes a
 * stock route on the router, and a headline click calls the injected link opener, which defaults
 * to the system browser. A language change runs refresh again, so translated labels follow it.
 */
#include "ui/features/watchlist/views/market_tab.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "data/storage/clock.h"
#include "l10n/language.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"
#include "ui/core/icons.h"
#include "ui/core/kit/figures.h"
#include "ui/core/kit/panel.h"
#include "ui/core/kit/rule.h"
#include "ui/core/kit/text_line.h"
#include "ui/core/kit/text_styles.h"
#include "ui/core/router.h"

namespace vantory {
namespace {

// The dash shown as a tile's price while no quote exists; tilePrice returns it in that case.
const QString kTileNoPrice = QStringLiteral("\u2014");

struct TileDef {
  const char* symbol;
  const char* label;
};
// QT_TRANSLATE_NOOP only marks the labels, so the table holds untranslated source strings; refresh
// translates them with tr in the MarketTab context each time it runs.
constexpr TileDef kTiles[] = {
    {"^OMX", QT_TRANSLATE_NOOP("vantory::MarketTab", "OMXS30")},
    {"ES=F", QT_TRANSLATE_NOOP("vantory::MarketTab", "S&P fut.")},
    {"GC=F", QT_TRANSLATE_NOOP("vantory::MarketTab", "Gold")},
};

// One headline: a click opens its link when it has one.
class HeadlineRow : public QWidget {
 public:
  // The pointing cursor is set only when an opener was given, so rows without a link get no link
  // cursor.
  HeadlineRow(std::function<void()> open, QWidget* parent) : QWidget(parent), open_(std::move(open)) {
    if (open_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A left-button release still inside the row opens the link, so pressing and dragging off the
    // row does nothing; every other release goes to QWidget.
    if (open_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      open_();
      return;
    }
    QWidget::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> open_;
};

// A fixed 14×14 mark at the end of rows that have a link, drawn from the open-in-new icon at the
// widget's device pixel ratio.
class LinkMark : public QWidget {
 public:
  explicit LinkMark(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawPixmap(0, 0, iconPixmap(IconName::openInNew, vantoryColors().muted, 14, devicePixelRatioF()));
  }
};

}  // namespace

MarketTab::MarketTab(WatchlistViewModel* watch, Router* router, std::function<void(const QUrl&)> openLink,
                     QWidget* parent)
    : QWidget(parent), watch_(watch), router_(router), openLink_(std::move(openLink)) {
  setObjectName(QStringLiteral("marketTab"));
  // An empty function from the caller is replaced here, so opening a headline always has somewhere
  // to go.
  if (!openLink_) openLink_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* tileRow = new QHBoxLayout();
  tileRow->setSpacing(10);
  for (const TileDef& def : kTiles) {
    auto* panel = new PcPanel(QString(), 13, 6, this);
    panel->setPadding(12);
    auto* body = new QWidget();
    auto* tileColumn = new QVBoxLayout(body);
    tileColumn->setContentsMargins(0, 0, 0, 0);
    tileColumn->setSpacing(4);
    auto* name = new TextLine(QString(), Fonts::body(12.5, QFont::DemiBold), &VantoryColors::text, body);
    auto* price = new TextLine(kTileNoPrice, Fonts::mono(15, QFont::DemiBold), &VantoryColors::text, body);
    // Stays hidden until refresh finds a quote for this tile.
    auto* change = new SignedPct(0, 11.5, body);
    change->hide();
    tileColumn->addWidget(name);
    tileColumn->addWidget(price);
    tileColumn->addWidget(change);
    panel->setBody(body);
    // Copied into a std::string so the tap lambda and the Tile own the symbol instead of pointing
    // into the static table.
    const std::string symbol = def.symbol;
    panel->setTapAction(
        [this, symbol] {
          if (router_ != nullptr)
            router_->push(QStringLiteral("/home/stock/") + Router::encodeComponent(qs(symbol)));
        },
        tr(def.label));
    // The Tile keeps the untranslated label pointer so refresh can translate it again after a
    // language change.
    tiles_.push_back({symbol, def.label, panel, name, price, change});
    tileRow->addWidget(panel, 1);
  }
  column->addLayout(tileRow);

  newsTitle_ =
      new TextLine(QString(), PcText::title(vantoryColors().text, 15).font, &VantoryColors::text, this);
  newsTitle_->setContentsMargins(0, 8, 0, 0);
  column->addWidget(newsTitle_);
  newsPanel_ = new PcPanel(QString(), 13, 0, this);
  newsPanel_->setPadding(14);
  auto* newsBody = new QWidget();
  newsList_ = new QVBoxLayout(newsBody);
  newsList_->setContentsMargins(0, 0, 0, 0);
  newsList_->setSpacing(0);
  noNews_ = new TextLine(QString(), PcText::body(13).font, &VantoryColors::muted, newsBody);
  newsList_->addWidget(noNews_);
  newsPanel_->setBody(newsBody);
  column->addWidget(newsPanel_);
  footer_ = new TextLine(QString(), PcText::body(12).font, &VantoryColors::muted, this);
  column->addWidget(footer_);
  column->addStretch(1);

  // Connected only when a view model is given; watch_ is a QPointer, so a model destroyed later
  // reads as null in refresh.
  if (watch_) connect(watch_, &WatchlistViewModel::changed, this, &MarketTab::refresh);
  refresh();
}

PcPanel* MarketTab::tile(const std::string& symbol) const {
  for (const Tile& t : tiles_) {
    if (t.symbol == symbol) return t.panel;
  }
  return nullptr;
}

QString MarketTab::tilePrice(const std::string& symbol) const {
  for (const Tile& t : tiles_) {
    if (t.symbol == symbol) return t.price->text();
  }
  return {};
}

// at() throws std::out_of_range for an index outside 0..headlineCount()-1.
QString MarketTab::headlineTitle(int index) const {
  return headlines_.at(static_cast<std::size_t>(index)).title->text();
}

QString MarketTab::headlineByline(int index) const {
  return headlines_.at(static_cast<std::size_t>(index)).byline->text();
}

void MarketTab::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) refresh();
  QWidget::changeEvent(event);
}

void MarketTab::refresh() {
  const QString locale = Language::currentName();
  for (Tile& t : tiles_) {
    t.name->setText(tr(t.label));
    const std::optional<Quote> q = watch_ ? watch_->quote(t.symbol) : std::nullopt;
    if (q) {
      // Tile prices get zero decimals in the current locale, so 2345.67 is shown rounded to 2346.
      t.price->setText(formatNumber(locale, q->price, 0));
      t.change->setValue(q->changePct());
      t.change->show();
    } else {
      t.price->setText(kTileNoPrice);
      t.change->hide();
    }
  }
  newsTitle_->setText(tr("Market news"));
  footer_->setText(tr("Top market and business headlines. News about your own stocks is on Home."));
  noNews_->setText(tr("No market news right now."));

  // Old rows and rules leave the layout and are hidden at once, but deleteLater defers their
  // destruction to the event loop, so widgets still handling an event are not freed under it.
  for (QWidget* w : newsRows_) {
    newsList_->removeWidget(w);
    w->hide();
    w->deleteLater();
  }
  newsRows_.clear();
  headlines_.clear();
  const std::vector<Headline> news = watch_ ? watch_->marketNews() : std::vector<Headline>{};
  noNews_->setVisible(news.empty());
  // Headline ages are measured against the view model's clock when one exists, otherwise against
  // the current UTC time.
  const QDateTime now = watch_ ? watch_->clock().now() : QDateTime::currentDateTimeUtc();
  QWidget* box = newsPanel_->body();
  for (std::size_t i = 0; i < news.size(); ++i) {
    const Headline& h = news[i];
    // A Rule separates consecutive headlines, none before the first; rules go into newsRows_ too,
    // so the next refresh removes them.
    if (i > 0) {
      auto* rule = new Rule(box);
      newsList_->addWidget(rule);
      newsRows_.push_back(rule);
    }
    std::function<void()> open;
    // A headline without a link gets an empty opener, so its row keeps the normal cursor and gets
    // no link mark.
    if (h.link) {
      const QUrl url(qs(*h.link));
      open = [this, url] { openLink_(url); };
    }
    auto* row = new HeadlineRow(std::move(open), box);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    line->setSpacing(10);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    auto* title = new TextLine(qs(h.title), Fonts::body(14), &VantoryColors::text, row);
    title->setLineHeight(1.35);
    title->setMinimumWidth(0);
    auto* byline =
        new TextLine(qs(h.publisher) + QStringLiteral(" \u00b7 ") + headlineAge(h.publishedAt, now),
                     Fonts::body(12), &VantoryColors::muted, row);
    texts->addWidget(title);
    texts->addWidget(byline);
    line->addLayout(texts, 1);
    if (h.link) line->addWidget(new LinkMark(row), 0, Qt::AlignVCenter);
    newsList_->addWidget(row);
    newsRows_.push_back(row);
    headlines_.push_back({title, byline});
  }
}

}  // namespace vantory
