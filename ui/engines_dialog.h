// The dialog `engines_dialog` of the Options page's "Engines…" button: the rows of today's web
// (sections "web1".."web11") listed, added, edited, removed, moved, restored to the built-in
// rows, and one row tried with a test query. Its Save writes the rows to the store at once, key
// by key as they stand in the fields, and loads them when today's web is in use; Cancel keeps
// the store as it was.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "engines/web_engines.h"
#include "run/engine_test.h"
#include "ui/open_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace wd {

// One row of today's web as the store holds it: every key, the key of its service and its flag
// (WebEngineRow::active).
struct WebRowEdit {
  WebEngineRow w;
  std::string key;
  bool operator==(const WebRowEdit& o) const;
};

// The rows of sections "web1".. up to the one named "end" (at most the slots there are), up to
// the last one that has a name.
std::vector<WebRowEdit> read_web_rows(SettingsStore& store);
// Writes the rows into "web1".., "end" after them, and removes the sections of rows no longer
// there. false when the store could not make them durable.
bool write_web_rows(SettingsStore& store, const std::vector<WebRowEdit>& rows);
// The built-in rows again in their slots, each keeping its key and its flag; rows after them
// stay (as restore_web_engine_rows does in the store).
std::vector<WebRowEdit> restored_web_rows(std::vector<WebRowEdit> rows);

// What the Test of a row shows: the slot and name, the pages, hits and status, the health with
// what the row looked for, the first result addresses; or why the row was not tried.
std::string engine_test_text(const std::string& name, int slot, const EngineTestResult& r);

class EnginesDialog : public QDialog {
  Q_OBJECT

 public:
  explicit EnginesDialog(DialogHost host);

  const std::vector<WebRowEdit>& rows() const { return rows_; }
  int current() const;
  // The buttons' commands.
  void add_row();
  void remove_row();
  void move_row(int by);
  void restore_built_in();
  // Tries the current row as the fields hold it (saved or not) with one query of the test text.
  void test_row();
  void save();

 private:
  void show_rows();      // the table from rows_, the current row kept
  void show_row(int r);  // one line of the table
  void fill_form();      // the fields from the current row
  void form_edited();    // the current row from the fields
  template <typename Edit>
  auto text_fields(Edit& e) const;  // each text of a row with the field that shows it
  void enable_buttons();
  int searxng_row() const;  // the row named SearXNG, or -1

  DialogHost host_;
  std::vector<WebRowEdit> rows_;
  QTableWidget* table_ = nullptr;
  QLineEdit* name_ = nullptr;
  QCheckBox* on_ = nullptr;
  QComboBox* kind_ = nullptr;
  QLineEdit* address_ = nullptr;
  QLineEdit* query_ = nullptr;
  QLineEdit* next_query_ = nullptr;
  QLineEdit* counter_start_ = nullptr;
  QLineEdit* counter_step_ = nullptr;
  QLineEdit* marker_ = nullptr;
  QLineEdit* json_ = nullptr;
  QLineEdit* unwrap_ = nullptr;
  QLineEdit* header_ = nullptr;
  QLineEdit* key_ = nullptr;
  QLineEdit* searxng_ = nullptr;
  QLineEdit* ca_file_ = nullptr;
  QLineEdit* test_text_ = nullptr;
  QPlainTextEdit* test_result_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* up_ = nullptr;
  QPushButton* down_ = nullptr;
  QPushButton* test_ = nullptr;
};

// Shows the dialog over the window (modal to it, without blocking the event loop); one at a
// time.
EnginesDialog* show_engines_dialog(const DialogHost& host);
void show_engines_dialog(MainWindow& w);

}  // namespace wd
