#pragma once

// A form field: a caption (body 11.5, muted, ellipsised) 5 pixels above its input.

#include <QString>
#include <QWidget>

namespace vantory {

class TextLine;

class PcField : public QWidget {
  Q_OBJECT

 public:
  PcField(const QString& caption, QWidget* input, QWidget* parent = nullptr);
  [[nodiscard]] TextLine* caption() const { return caption_; }

 private:
  TextLine* caption_;
};

}  // namespace vantory
