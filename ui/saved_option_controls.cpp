/*
 * Ties the option rows to their widgets and carries values both ways between those widgets and the
 * session. find has to run first, since connect_to, show and control work on the list it builds;
 * the caption and range lookups go straight to the rows and need no window.
 */
#include "ui/saved_option_controls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <string>

#include "ui/text_convert.h"

namespace wd {

void SavedOptionControls::find(const QWidget& window) {
  controls_.clear();
  for (const SavedOption& o : saved_options()) {
    if (!o.control) continue;
    QWidget* w = window.findChild<QWidget*>(QString::fromUtf8(o.control));
    // show chooses the session field by the widget's type, so a widget that does not match its
    // row's kind must stay out of the list. A missing widget is null, fails each cast and drops
    // out too.
    const bool fits = (is_text(o) && qobject_cast<QLineEdit*>(w)) ||
                      (is_check(o) && qobject_cast<QCheckBox*>(w)) ||
                      (is_count(o) && qobject_cast<QSpinBox*>(w));
    if (fits) controls_.push_back({&o, w});
  }
}

// textEdited and clicked fire for user input only, while valueChanged also follows setValue, hence
// the blocker in show. The slots hold s by reference, so it must outlive context. A second call
// would connect everything twice.
void SavedOptionControls::connect_to(QObject* context, Session& s,
                                     std::function<void()> after_changed) const {
  for (const Control& c : controls_) {
    const SavedOption* o = c.option;
    auto changed = [o, after_changed] {
      if (o->changed && after_changed) after_changed();
    };
    if (auto* e = qobject_cast<QLineEdit*>(c.widget)) {
      QObject::connect(e, &QLineEdit::textEdited, context, [&s, o, changed](const QString& t) {
        set_option(s, *o, from_q(t));
        changed();
      });
    } else if (auto* b = qobject_cast<QCheckBox*>(c.widget)) {
      QObject::connect(b, &QCheckBox::clicked, context, [&s, o, changed](bool on) {
        set_option(s, *o, on);
        changed();
      });
    } else if (auto* n = qobject_cast<QSpinBox*>(c.widget)) {
      QObject::connect(n, &QSpinBox::valueChanged, context, [&s, o, changed](int v) {
        set_option(s, *o, std::to_string(v));
        changed();
      });
    }
  }
}

void SavedOptionControls::show(const Session& s) const {
  for (const Control& c : controls_) {
    const SavedOption& o = *c.option;
    if (auto* e = qobject_cast<QLineEdit*>(c.widget)) {
      const QString t = to_q(s.*std::get<0>(o.field));
      // setText moves the cursor to the end, so an equal text is left alone while the user types.
      if (e->text() != t) e->setText(t);
    } else if (auto* b = qobject_cast<QCheckBox*>(c.widget)) {
      const bool on = s.*std::get<1>(o.field);
      if (b->isChecked() != on) b->setChecked(on);
    } else if (auto* n = qobject_cast<QSpinBox*>(c.widget)) {
      const int v = s.*std::get<2>(o.field);
      // Set from the session, not by the user: nothing to feed back.
      const QSignalBlocker quiet(n);
      if (n->value() != v) n->setValue(v);
    }
  }
}

// Rows are compared by address: pass the row from saved_options(), not a copy.
QWidget* SavedOptionControls::control(const SavedOption& o) const {
  for (const Control& c : controls_)
    if (c.option == &o) return c.widget;
  return nullptr;
}

const char* saved_option_caption(const char* control) {
  const SavedOption* o = saved_option_of_control(control);
  return o ? o->caption : "";
}

// The upper end is web_high; an unknown name and a row without a range both give 0..0.
std::pair<int, int> saved_option_range(const char* control) {
  const SavedOption* o = saved_option_of_control(control);
  if (!o || !o->range) return {0, 0};
  return {static_cast<int>(o->range->low), static_cast<int>(o->range->web_high)};
}

}  // namespace wd
