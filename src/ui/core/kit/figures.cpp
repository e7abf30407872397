/*
 * Builds small text widgets on TextLine. Signed and SignedPct store a value, and refresh() sets
 * their colour role and a text source. Each setValue calls refresh() again. KeyValue and
 * SectionTitle stack a muted key or a title in a vertical layout.
 */
#include "ui/core/kit/figures.h"

#include <QVBoxLayout>

#include "l10n/language.h"
#include "ui/core/colors.h"
#include "ui/core/fonts.h"
#include "ui/core/format.h"

namespace vantory {
namespace {
// changeColor as a role of the colour set, so that a change of theme repaints it correctly.
ColorRef changeRole(double value) {
  // For example, 12.5 maps to gain, −0.5 to loss, and exactly 0 to muted.
  if (value > 0) return &VantoryColors::gain;
  if (value < 0) return &VantoryColors::loss;
  return &VantoryColors::muted;
}
}  // namespace

Fig::Fig(const QString& text, double size, int weight, ColorRef color, QWidget* parent)
    : TextLine(text, Fonts::mono(size, weight), color, parent) {
  setLineHeight(1.25);
}

// The text and colour start empty, and refresh() fills both before the constructor returns.
Signed::Signed(double value, const QString& currencyCode, int decimals, double size, int weight,
               QWidget* parent)
    : TextLine({}, Fonts::mono(size, weight), {}, parent),
      value_(value),
      currency_(currencyCode),
      decimals_(decimals) {
  setLineHeight(1.25);
  refresh();
}

void Signed::setValue(double value) {
  value_ = value;
  refresh();
}

void Signed::refresh() {
  setColor(changeRole(value_));
  // The lambda reads value_ and the current language name each time it is called, not when refresh
  // runs. It captures this, so it must not outlive the widget.
  setTextSource([this] { return formatSignedMoney(value_, currency_, Language::currentName(), decimals_); });
}

SignedPct::SignedPct(double value, double size, QWidget* parent)
    : TextLine({}, Fonts::mono(size), {}, parent), value_(value) {
  setLineHeight(1.25);
  refresh();
}

void SignedPct::setValue(double value) {
  value_ = value;
  refresh();
}

void SignedPct::refresh() {
  setColor(changeRole(value_));
  // This is the same pattern as Signed, but with formatPct and no currency or decimals.
  setTextSource([this] { return formatPct(value_, Language::currentName()); });
}

KeyValue::KeyValue(const QString& key, QWidget* value, QWidget* parent)
    : QWidget(parent), key_(new TextLine(key, Fonts::body(11.5), &VantoryColors::muted, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(key_);
  // The value view is reparented, so the KeyValue owns it, and it must not be null.
  value->setParent(this);
  layout->addWidget(value);
}

SectionTitle::SectionTitle(const QString& text, QWidget* parent)
    : QWidget(parent), label_(new TextLine(text, Fonts::title(15), &VantoryColors::text, this)) {
  auto* layout = new QVBoxLayout(this);
  // The 22 pixels above and 8 below set the heading apart from the group it opens.
  layout->setContentsMargins(0, 22, 0, 8);
  layout->setSpacing(0);
  layout->addWidget(label_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

}  // namespace vantory
