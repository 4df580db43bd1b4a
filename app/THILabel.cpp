/*
 * Shows a label's text and, unless the label is Fixed, resizes it after each text; top-aligned
 * labels register with the form, which restacks them when a text or their visibility changes.
 */
#include "THILabel.h"

#include "app/THISimpleForm.h"

THILabel::THILabel(THISimpleForm& form, LabelSettings settings)
    : THIControl(form, toolkit::createLabel(form.native(), settings)), sizing_(settings.sizing) {
  // Registered before the first text, so that the layout showText starts already includes this
  // label.
  if (sizing_ == LabelSizing::TopAligned) form_.addTopAligned(native());
  showText(std::move(settings.text));
}

THILabel::~THILabel() noexcept {
  if (sizing_ == LabelSizing::TopAligned) form_.removeTopAligned(native());
}

void THILabel::doText(const TData& value) {
  update(kText, UiUpdateQueue::Policy::KeepLatest, value,
         [this](const TData& v) { showText(v.toStr()); });
}

void THILabel::showText(std::string text) {
  text_ = std::move(text);
  label().setText(text_);
  if (sizing_ == LabelSizing::Fixed) return;
  const PixelSize textSize = label().textSize();
  PixelRect place = label().place();
  // A text 40 x 13 pixels gives a ToText label 41 x 14.
  place.height = textSize.height + 1;
  if (sizing_ == LabelSizing::ToText) {
    place.width = textSize.width + 1;
    label().setPlace(place);
  } else {
    place.width = form_.clientWidth();
    label().setPlace(place);
    form_.layoutTopAligned();
  }
}

void THILabel::visibilityChanged() {
  if (sizing_ == LabelSizing::TopAligned) form_.layoutTopAligned();
}
