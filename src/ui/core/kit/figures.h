#pragma once

// Small text views for figures: a figure, a signed amount, a signed percentage, a key above its
// value, and a section heading.

#include <QString>
#include <QWidget>

#include "ui/core/kit/text_line.h"

namespace vantory {

// One line of text in the figure style at the given size, weight and colour, ellipsised.
class Fig : public TextLine {
  Q_OBJECT
 public:
  Fig(const QString& text, double size, int weight = QFont::Normal, ColorRef color = {},
      QWidget* parent = nullptr);
};

// formatSignedMoney of the value in the figure style, coloured as a change.
class Signed : public TextLine {
  Q_OBJECT
 public:
  Signed(double value, const QString& currencyCode, int decimals = 2, double size = 14,
         int weight = QFont::Normal, QWidget* parent = nullptr);
  void setValue(double value);

 private:
  void refresh();
  double value_;
  QString currency_;
  int decimals_;
};

// formatPct of the value in the figure style, coloured as a change.
class SignedPct : public TextLine {
  Q_OBJECT
 public:
  SignedPct(double value, double size = 14, QWidget* parent = nullptr);
  void setValue(double value);

 private:
  void refresh();
  double value_;
};

// A key label (11.5, muted, one line) 2 pixels above the value view.
class KeyValue : public QWidget {
  Q_OBJECT
 public:
  KeyValue(const QString& key, QWidget* value, QWidget* parent = nullptr);
  [[nodiscard]] TextLine* keyLabel() const { return key_; }

 private:
  TextLine* key_;
};

// A heading above a group of panels: the small title style at 15, 22 pixels above and 8 below.
class SectionTitle : public QWidget {
  Q_OBJECT
 public:
  explicit SectionTitle(const QString& text, QWidget* parent = nullptr);
  [[nodiscard]] TextLine* label() const { return label_; }

 private:
  TextLine* label_;
};

}  // namespace vantory
