/*
 * Stacks a muted caption above an input widget, with no margins and a fixed height.
 */
#include "ui/core/kit/field.h"

#include <QVBoxLayout>

#include "ui/core/fonts.h"
#include "ui/core/kit/text_line.h"

namespace vantory {

PcField::PcField(const QString& caption, QWidget* input, QWidget* parent)
    : QWidget(parent), caption_(new TextLine(caption, Fonts::body(11.5), &VantoryColors::muted, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  layout->addWidget(caption_);
  // The input is dereferenced without a check, so it must not be null. Reparenting it makes the
  // field its owner.
  input->setParent(this);
  layout->addWidget(input);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

}  // namespace vantory
