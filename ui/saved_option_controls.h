// The saved options' controls on the Options page, found by the names their rows give
// (run/option_registry.h): painted from the session, and what the user types or clicks set
// through the row, as the command line sets it.
#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "core/session.h"
#include "run/option_registry.h"

namespace wd {

class SavedOptionControls {
 public:
  // Each row's control among the window's children, once they are built: a text box for a text,
  // a check box for a check box, a spin box for a count. A row whose control is not there, or of
  // another kind, has none.
  void find(const QWidget& window);
  // The user's changes go into the session; after_changed runs after a row that keeps other
  // controls in step (today's web brings its engines).
  void connect_to(QObject* context, Session& s, std::function<void()> after_changed) const;
  // Every control shows its row's value; a control that shows it already is left alone.
  void show(const Session& s) const;

  // The control of the row, or nullptr.
  QWidget* control(const SavedOption& o) const;

 private:
  struct Control {
    const SavedOption* option;
    QWidget* widget;
  };
  std::vector<Control> controls_;
};

// A row's caption on the Options page, by its control's name; an empty text for a name no row
// has.
const char* saved_option_caption(const char* control);
// The numbers a count's spin box takes, by its control's name: its row's range, else 0..0.
std::pair<int, int> saved_option_range(const char* control);

}  // namespace wd
