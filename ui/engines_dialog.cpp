/*
 * Lets the user edit the table of today's web engines in a window-modal dialog, with free
 * functions that read the rows from the settings store, write them back, restore the built-in ones
 * and word a test's result. rows_ is the working copy: edits in the form go into it through
 * form_edited, show_row and show_rows paint it into the table, and fill_form carries the chosen
 * row back into the fields. The index in rows_ is both the table row and the slot, so the three
 * must stay in step. A test lends the rows to the session's engine columns; save writes them to
 * the store.
 */
#include "ui/engines_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/numbers.h"
#include "core/text.h"
#include "engines/engine_table.h"
#include "run/engine_test.h"
#include "run/option_registry.h"
#include "ui/main_window.h"
#include "ui/text_convert.h"

namespace wd {

namespace {

// The slots of the today's-web table: "web1".."web11".
constexpr int kWebRows = kEngineSlots;
// show_row fills its cells in this same order, so a column added or moved here must change there
// too, and kColumnCount with it.
const char* const kColumns[] = {"Slot",   "Name", "On", "Kind", "Address", "Marker or JSON path",
                                "Unwrap", "Key"};
constexpr int kColumnCount = 8;

// The keys of a row after those every engine row has, in the order they are written.
std::array<std::pair<const char*, std::string WebEngineRow::*>, 4> extra_keys() {
  // Each key is paired with a pointer to its member, so read_web_rows and write_web_rows walk one
  // list and cannot disagree about a key.
  return {{{"kind", &WebEngineRow::kind},
           {"json", &WebEngineRow::json},
           {"unwrap", &WebEngineRow::unwrap},
           {"head", &WebEngineRow::head}}};
}

// Case is ignored. An empty or unknown kind counts as not json, so such a row shows its marker in
// the table and has the marker field enabled.
bool is_json(const WebEngineRow& w) { return lcase(w.kind) == "json"; }

// Starts switched on, with an address that lacks only its host. Marker, JSON path, unwrap, header
// and key stay empty until the user fills them in.
WebRowEdit new_row() {
  WebRowEdit r;
  r.w.row.name = "New engine";
  r.w.row.urlh = "https://";
  r.w.row.url1 = "/search?q=@@s@@";
  r.w.row.csta = "0";
  r.w.row.cinc = "0";
  r.w.kind = "html";
  r.w.active = true;
  return r;
}

// The parent owns the box, so the dialog can keep the bare pointer. The object name is what
// findChild looks a widget up by.
QLineEdit* field(QWidget* parent, const char* name, const char* tip) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromUtf8(name));
  e->setToolTip(QString::fromUtf8(tip));
  return e;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, const char* tip) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setToolTip(QString::fromUtf8(tip));
  return b;
}

}  // namespace

// Builds the text line by line and leaves out what the result does not hold. A row named A in slot
// 2 with 1 page, 10 hits and status 200 gives "Slot 2 (A)", then "pages: 1  hits: 10  status:
// 200", then the health line.
std::string engine_test_text(const std::string& name, int slot, const EngineTestResult& r) {
  std::string text = "Slot " + std::to_string(slot) + " (" + name + ")";
  // A problem means that there are no counts to report, so the text ends here with the reason and,
  // if known, what was looked for.
  if (!r.problem.empty()) {
    text += ": not tried: " + r.problem;
    if (!r.looked_for.empty()) text += "\nlooked for " + r.looked_for;
    return text;
  }
  text += "\npages: " + std::to_string(r.pages) + "  hits: " + std::to_string(r.hits) +
          "  status: " + std::to_string(r.status) + "\nhealth: " + r.health;
  if (!r.looked_for.empty()) text += " (looked for " + r.looked_for + ")";
  // Three lines come before this heading, so five addresses make nine lines in all, which is what
  // the height of the result box is reckoned for.
  if (!r.first.empty()) {
    text += "\nfirst addresses:";
    for (const std::string& a : r.first) text += "\n  " + a;
  }
  return text;
}

// Compares the texts exactly as typed: a counter start of "0" and one of "00" differ. The members
// are listed by hand, so a new member of a row has to be added here or a change to it goes
// unnoticed.
bool WebRowEdit::operator==(const WebRowEdit& o) const {
  const EngineRow& a = w.row;
  const EngineRow& b = o.w.row;
  return a.name == b.name && a.urlh == b.urlh && a.url1 == b.url1 && a.url2 == b.url2 &&
         a.url3 == b.url3 && a.url4 == b.url4 && a.url5 == b.url5 && a.csta == b.csta &&
         a.cinc == b.cinc && a.link == b.link && a.next == b.next && a.veri == b.veri &&
         w.kind == o.w.kind && w.json == o.w.json && w.unwrap == o.w.unwrap && w.head == o.w.head &&
         w.active == o.w.active && key == o.key;
}

// Reads slots in order until one is named "end" or kWebRows are read. An unnamed row in the middle
// is kept, so that the index of each later row is still its slot: names A, "", B and then empty
// ones give three rows, with B at 2.
std::vector<WebRowEdit> read_web_rows(SettingsStore& store) {
  std::vector<WebRowEdit> rows;
  for (int slot = 0; slot < kWebRows; ++slot) {
    const std::string section = web_section(slot);
    const std::string name = store.read(section, "name");
    if (name == "end") break;
    WebRowEdit r;
    EngineRow& e = r.w.row;
    e.name = name;
    // The pointers lead into r, so they hold only until r is moved into rows below. url3, url4,
    // url5, next and veri have no field in the dialog; reading them here lets them survive an edit
    // and a save.
    std::pair<const char*, std::string*> keys[] = {
        {"urlh", &e.urlh}, {"url1", &e.url1}, {"url2", &e.url2}, {"url3", &e.url3},
        {"url4", &e.url4}, {"url5", &e.url5}, {"csta", &e.csta}, {"cinc", &e.cinc},
        {"link", &e.link}, {"next", &e.next}, {"veri", &e.veri}};
    for (auto& [key, value] : keys) *value = store.read(section, key);
    for (const auto& [key, member] : extra_keys()) r.w.*member = store.read(section, key);
    r.key = store.read(section, "key");
    // A flag that is missing or cannot be read as true or false counts as off.
    r.w.active = read_truth(store.read(section, "acti")).value_or(false);
    rows.push_back(std::move(r));
  }
  // A store without "end" ends at its last named row.
  while (!rows.empty() && rows.back().w.row.name.empty()) rows.pop_back();
  return rows;
}

// Writes the first kWebRows rows and returns whether the store could be flushed. Rows beyond that
// limit are not written.
bool write_web_rows(SettingsStore& store, const std::vector<WebRowEdit>& rows) {
  const int n = static_cast<int>(std::min<size_t>(rows.size(), kWebRows));
  for (int slot = 0; slot < n; ++slot) {
    const std::string section = web_section(slot);
    const WebRowEdit& r = rows[static_cast<size_t>(slot)];
    // The section is emptied first, so no key of the row that had this slot before is left among
    // the new ones.
    store.delete_section(section);
    write_engine_row(store, section, r.w.row);
    for (const auto& [key, member] : extra_keys()) store.write(section, key, r.w.*member);
    store.write(section, "key", r.key);
    store.write(section, "acti", truth(r.w.active));
  }
  // With 3 rows, slots 0 to 2 are written, the others are emptied and slot 3 is named "end".
  // Without the emptying, rows that were removed would remain in the store.
  for (int slot = n; slot < kWebRows; ++slot) store.delete_section(web_section(slot));
  // A full table has no slot left for the mark, and read_web_rows then stops at kWebRows. An empty
  // list puts "end" in slot 0, which tells a table the user emptied from one never used: the
  // constructor brings in the built-in rows only when that name is empty.
  if (n < kWebRows) store.write(web_section(n), "name", "end");
  return store.flush();
}

// Rows are matched by slot, not by name. The result is as long as the longer of the two lists:
// rows past the last built-in slot are left as they are.
std::vector<WebRowEdit> restored_web_rows(std::vector<WebRowEdit> rows) {
  const auto& builtin = builtin_web_engines();
  for (size_t slot = 0; slot < builtin.size(); ++slot) {
    WebRowEdit r;
    r.w = builtin[slot];
    if (slot < rows.size()) {
      // Key and flag are copied into r before r replaces the row they come from; the other way
      // round they would be lost.
      r.key = rows[slot].key;
      r.w.active = rows[slot].w.active;
      rows[slot] = std::move(r);
    } else {
      // Slots are visited in order, so the list holds exactly `slot` rows at this point and the
      // new row lands at its own index.
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

// The base class is built first, so it takes host.window before host is moved into host_. The
// dialog deletes itself when closed, and without a session or its settings the list of rows starts
// empty.
EnginesDialog::EnginesDialog(DialogHost host) : QDialog(host.window), host_(std::move(host)) {
  setObjectName(QStringLiteral("engines_dialog"));
  setWindowTitle(QStringLiteral("Engines of today's web"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::WindowModal);
  if (host_.session && host_.session->settings) {
    SettingsStore& store = *host_.session->settings;
    rows_ = read_web_rows(store);
    // Before the table's first use the store holds none: the built-in rows, as that use writes
    // them.
    if (rows_.empty() && store.read(web_section(0), "name").empty())
      for (const WebEngineRow& w : builtin_web_engines()) rows_.push_back({w, {}});
    // With today's web in use, the flags clicked in the engine column and the key typed on the
    // Options page count, saved or not: Save keeps them.
    const Session& s = *host_.session;
    // List3 and the engine columns describe these rows only while the table of today's web is in
    // use. The loop stops at the shorter of the two lists.
    if (s.engine_table == EngineTable::web)
      for (size_t k = 0; k < rows_.size() && k < static_cast<size_t>(s.List3.count()); ++k) {
        // A different name in the same slot means that the session holds another engine there, so
        // its key and flag must not go to this row.
        if (s.engine_name[k] != rows_[k].w.row.name) continue;
        rows_[k].key = s.engine_key[k];
        // A slot that engine_ready turns down keeps the flag read from the store; its check mark
        // in List3 is not taken as the user's choice.
        if (engine_ready(s, static_cast<int>(k)))
          rows_[k].w.active = s.List3.checked(static_cast<int>(k));
      }
  }

  table_ = new QTableWidget(0, kColumnCount, this);
  table_->setObjectName(QStringLiteral("engine_rows"));
  QStringList headers;
  for (const char* c : kColumns) headers << QString::fromUtf8(c);
  table_->setHorizontalHeaderLabels(headers);
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The cells are for display only. An edit made in the table would bypass form_edited and never
  // reach rows_.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setTabKeyNavigation(false);  // Tab leaves the table for the fields and buttons

  add_ = button(this, "engine_add", "Add", "A new row after the last one.");
  remove_ = button(this, "engine_remove", "Remove", "Removes the chosen row.");
  up_ = button(this, "engine_up", "Move up", "Moves the chosen row one slot up.");
  down_ = button(this, "engine_down", "Move down", "Moves the chosen row one slot down.");
  auto* restore = button(this, "engine_restore", "Restore built-in",
                         "The built-in rows again in their slots, every key as it was built in "
                         "but each row's key and on/off; rows after them stay.");
  auto* row_buttons = new QHBoxLayout;
  for (QPushButton* b : {add_, remove_, up_, down_, restore}) row_buttons->addWidget(b);
  row_buttons->addStretch(1);

  name_ = field(this, "row_name", "The engine's name, shown in the engine column.");
  on_ = new QCheckBox(QStringLiteral("On"), this);
  on_->setObjectName(QStringLiteral("row_on"));
  on_->setToolTip(
      QStringLiteral("The row is searched (once it has an address and, where it "
                     "takes one, a key)."));
  kind_ = new QComboBox(this);
  kind_->setObjectName(QStringLiteral("row_kind"));
  kind_->addItems({QStringLiteral("html"), QStringLiteral("json")});
  kind_->setToolTip(
      QStringLiteral("html: result links after a marker in the page; json: "
                     "addresses at a path in a JSON answer."));
  address_ = field(this, "row_address", "The service's address: https://host");
  query_ = field(this, "row_query", "The first query's path: @@s@@ stands for the search text.");
  next_query_ = field(this, "row_next_query",
                      "The later pages' path: @@c@@ stands for the counter (may be empty).");
  counter_start_ = field(this, "row_counter_start", "The counter's first value.");
  counter_step_ = field(this, "row_counter_step", "What the counter grows by per page.");
  marker_ = field(this, "row_marker", "html: the text in front of each result address.");
  json_ = field(this, "row_json", "json: the path to the addresses, as results[].url");
  unwrap_ = field(this, "row_unwrap",
                  "The parameter of a wrapped result address that holds the real one (may be "
                  "empty).");
  header_ = field(this, "row_header", "The request header the key goes in (empty: no key).");
  key_ = field(this, "row_key", "The key the service gave you; sent in its header only.");
  key_->setEchoMode(QLineEdit::Password);

  auto* form = new QGridLayout;
  // Lays the form out in two pairs of grid columns, label then field: put(2, 1, ...) uses grid
  // columns 2 and 3. The buddy lets the letter after "&" in a label move the focus to its field.
  auto put = [&](int row, int col, const char* label, QWidget* w) {
    auto* l = new QLabel(QString::fromUtf8(label), this);
    l->setBuddy(w);
    form->addWidget(l, row, col * 2);
    form->addWidget(w, row, col * 2 + 1);
  };
  put(0, 0, "&Name", name_);
  // The check box carries its own text, so it sits where the second pair has its label, and the
  // kind takes the field's place beside it.
  form->addWidget(on_, 0, 2);
  auto* kind_row = new QHBoxLayout;
  kind_row->addWidget(new QLabel(QStringLiteral("Kind"), this));
  kind_row->addWidget(kind_, 1);
  form->addLayout(kind_row, 0, 3);
  put(1, 0, "&Address", address_);
  put(1, 1, "Unwrap", unwrap_);
  put(2, 0, "&Query", query_);
  put(2, 1, "Next query", next_query_);
  put(3, 0, "Counter start", counter_start_);
  put(3, 1, "Counter step", counter_step_);
  put(4, 0, "&Marker", marker_);
  put(4, 1, "&JSON path", json_);
  put(5, 0, "Key header", header_);
  put(5, 1, "&Key", key_);
  form->setColumnStretch(1, 1);
  form->setColumnStretch(3, 1);

  test_text_ = field(this, "test_text", "The text of the test query.");
  test_text_->setText(QStringLiteral("wendrel test"));
  test_ = button(this, "engine_test", "&Test",
                 "One query of the test text against the chosen row alone, as it stands in "
                 "the fields: pages, hits, the first addresses, the status and the health.");
  test_result_ = new QPlainTextEdit(this);
  test_result_->setObjectName(QStringLiteral("test_result"));
  test_result_->setReadOnly(true);
  test_result_->setTabChangesFocus(true);
  // The nine lines of a test with five addresses, without a scroll bar.
  test_result_->setFixedHeight(test_result_->fontMetrics().lineSpacing() * 10 + 8);

  searxng_ = field(this, "searxng_address",
                   "The address of your own SearXNG instance (with its JSON format on), "
                   "https://host; the row named SearXNG takes it.");
  ca_file_ = field(this, "ca_file",
                   "A file of PEM certificates today's web trusts beside the system's (your own "
                   "authority's, say); empty: none. Test and Save use it; Save keeps it.");
  if (host_.session) ca_file_->setText(to_q(host_.session->web_ca_file));
  // Under the row's fields, in their columns: the two places and the test.
  auto wide = [&](int row, const char* label, QWidget* w, int span) {
    auto* l = new QLabel(QString::fromUtf8(label), this);
    l->setBuddy(w);
    form->addWidget(l, row, 0);
    form->addWidget(w, row, 1, 1, span);
  };
  wide(6, "SearXNG address", searxng_, 3);
  wide(7, "CA file", ca_file_, 3);
  wide(8, "Test text", test_text_, 2);
  form->addWidget(test_, 8, 3, Qt::AlignLeft);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("engines_save"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("engines_cancel"));
  // Enter in a field saves, as in every dialog; never a row button that had the focus first.
  buttons->button(QDialogButtonBox::Save)->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  // Every row of the built-in table in sight.
  table_->setMinimumHeight(table_->verticalHeader()->defaultSectionSize() * 7 +
                           table_->horizontalHeader()->sizeHint().height());
  layout->addWidget(table_, 1);
  layout->addLayout(row_buttons);
  layout->addLayout(form);
  layout->addWidget(test_result_);
  layout->addWidget(buttons);
  resize(780, 640);

  // Also fires when only the column changes; filling the form again from the same row does no
  // harm, as rows_ already holds each edit.
  connect(table_, &QTableWidget::currentCellChanged, this, [this] {
    fill_form();
    enable_buttons();
  });
  connect(add_, &QPushButton::clicked, this, &EnginesDialog::add_row);
  connect(remove_, &QPushButton::clicked, this, &EnginesDialog::remove_row);
  connect(up_, &QPushButton::clicked, this, [this] { move_row(-1); });
  connect(down_, &QPushButton::clicked, this, [this] { move_row(1); });
  connect(restore, &QPushButton::clicked, this, &EnginesDialog::restore_built_in);
  connect(test_, &QPushButton::clicked, this, &EnginesDialog::test_row);
  connect(buttons, &QDialogButtonBox::accepted, this, &EnginesDialog::save);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // textEdited comes from the user's typing only, not from setText, so filling the form does not
  // loop back into form_edited.
  for (QLineEdit* e : {name_, address_, query_, next_query_, counter_start_, counter_step_, marker_,
                       json_, unwrap_, header_, key_})
    connect(e, &QLineEdit::textEdited, this, &EnginesDialog::form_edited);
  // Unlike textEdited, this signal and the next one also fire when code sets the value, which is
  // why fill_form blocks both widgets.
  connect(on_, &QCheckBox::toggled, this, &EnginesDialog::form_edited);
  connect(kind_, &QComboBox::currentIndexChanged, this, &EnginesDialog::form_edited);
  // Typing here changes the address in the row named SearXNG, whichever row is chosen. The form is
  // filled again only when that row is the one it shows.
  connect(searxng_, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int r = searxng_row();
    if (r < 0) return;
    rows_[static_cast<size_t>(r)].w.row.urlh = from_q(t);
    show_row(r);
    if (r == current()) fill_form();
  });

  show_rows();
  // Choosing a cell already fills the form through the connection above; the two calls after it
  // are needed for an empty table, where no cell can be chosen.
  if (!rows_.empty()) table_->setCurrentCell(0, 1);
  fill_form();
  enable_buttons();
}

// The row number is checked against rows_ as well as the table, because the two differ for a
// moment: remove_row erases from rows_ before show_rows shortens the table. -1 stands for no row.
int EnginesDialog::current() const {
  const int r = table_->currentRow();
  return r >= 0 && r < static_cast<int>(rows_.size()) ? r : -1;
}

// The first row with that name counts, in upper or lower case; -1 if there is none.
int EnginesDialog::searxng_row() const {
  for (size_t r = 0; r < rows_.size(); ++r)
    if (lcase(rows_[r].w.row.name) == "searxng") return static_cast<int>(r);
  return -1;
}

// The table must already have row r; show_rows sets the row count first. Cells are made on first
// use and then changed only where the text differs. A key shows as eight dots whatever its length.
void EnginesDialog::show_row(int r) {
  const WebRowEdit& e = rows_[static_cast<size_t>(r)];
  const WebEngineRow& w = e.w;
  const QString cells[kColumnCount] = {
      QString::number(r),  // as wendrel-cli engines and --engine-on number them
      to_q(w.row.name),
      w.active ? QStringLiteral("on") : QStringLiteral("off"),
      w.kind.empty() ? QStringLiteral("html") : to_q(w.kind),
      to_q(w.row.urlh),
      to_q(is_json(w) ? w.json : w.row.link),
      to_q(w.unwrap),
      // The key itself is never shown.
      e.key.empty() ? QString() : QString(8, QChar(0x2022)),
  };
  for (int c = 0; c < kColumnCount; ++c) {
    QTableWidgetItem* item = table_->item(r, c);
    if (!item) {
      item = new QTableWidgetItem;
      table_->setItem(r, c, item);
    }
    if (item->text() != cells[c]) item->setText(cells[c]);
  }
}

void EnginesDialog::show_rows() {
  const int keep = current();
  // Changing the row count or the current cell would otherwise run fill_form while the table is
  // half updated. The price is that a caller that puts another row or other contents in the
  // current place must see to the form itself.
  QSignalBlocker block(table_);
  table_->setRowCount(static_cast<int>(rows_.size()));
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) show_row(r);
  table_->resizeColumnsToContents();
  // Room beside the widest text of each column, which the style's margins would otherwise eat.
  for (int c = 0; c + 1 < kColumnCount; ++c)
    table_->setColumnWidth(c, table_->columnWidth(c) + table_->fontMetrics().averageCharWidth());
  // Column 1 is the name. A row chosen before stays chosen by its number, even if a different
  // engine now stands there.
  if (keep >= 0 && keep < table_->rowCount()) table_->setCurrentCell(keep, 1);
  const int sx = searxng_row();
  // The field can be used only while some row is named SearXNG, and it repeats that row's address.
  // setText does not emit textEdited, so the address is not written back.
  searxng_->setEnabled(sx >= 0);
  const QString address = sx >= 0 ? to_q(rows_[static_cast<size_t>(sx)].w.row.urlh) : QString();
  if (searxng_->text() != address) searxng_->setText(address);
}

// The row's texts and the fields that show them: one list for showing a row and for taking
// the user's edits back.
template <typename Edit>
auto EnginesDialog::text_fields(Edit& e) const {
  using Text = std::conditional_t<std::is_const_v<Edit>, const std::string, std::string>;
  // The pointers lead into the given row and hold only while rows_ is neither resized nor
  // reordered. For a const row the texts are const too, so fill_form can read through the list but
  // not write.
  return std::array<std::pair<QLineEdit*, Text*>, 11>{{{name_, &e.w.row.name},
                                                       {address_, &e.w.row.urlh},
                                                       {query_, &e.w.row.url1},
                                                       {next_query_, &e.w.row.url2},
                                                       {counter_start_, &e.w.row.csta},
                                                       {counter_step_, &e.w.row.cinc},
                                                       {marker_, &e.w.row.link},
                                                       {json_, &e.w.json},
                                                       {unwrap_, &e.w.unwrap},
                                                       {header_, &e.w.head},
                                                       {key_, &e.key}}};
}

void EnginesDialog::fill_form() {
  const int r = current();
  // Stands in when no row is chosen: the fields are emptied and disabled.
  const WebRowEdit empty;
  const WebRowEdit& e = r >= 0 ? rows_[static_cast<size_t>(r)] : empty;
  for (const auto& [box, value] : text_fields(e)) {
    QSignalBlocker block(box);
    box->setText(to_q(*value));
    // Turns on the marker and the JSON path alike; the last two lines of the method then leave
    // only the one that fits the kind.
    box->setEnabled(r >= 0);
  }
  // Without the blocks, setting the check box would run form_edited while the kind box still shows
  // the previous row, and that row's kind would be written into this one.
  QSignalBlocker block_on(on_);
  on_->setChecked(e.w.active);
  on_->setEnabled(r >= 0);
  QSignalBlocker block_kind(kind_);
  const QString kind = e.w.kind.empty() ? QStringLiteral("html") : to_q(e.w.kind);
  if (kind_->findText(kind) < 0) kind_->addItem(kind);  // a kind the program does not know
  kind_->setCurrentText(kind);
  kind_->setEnabled(r >= 0);
  marker_->setEnabled(r >= 0 && !is_json(e.w));
  json_->setEnabled(r >= 0 && is_json(e.w));
}

void EnginesDialog::form_edited() {
  const int r = current();
  if (r < 0) return;
  WebRowEdit& e = rows_[static_cast<size_t>(r)];
  // Only a text that differs is taken over, so bytes that do not survive the way to a QString and
  // back stay as they were unless their own field is edited.
  for (const auto& [box, value] : text_fields(e))
    if (to_q(*value) != box->text()) *value = from_q(box->text());
  e.w.active = on_->isChecked();
  // An empty kind is displayed as "html"; comparing with what is displayed keeps it empty in the
  // row until the user picks another kind.
  if (to_q(e.w.kind.empty() ? std::string("html") : e.w.kind) != kind_->currentText())
    e.w.kind = from_q(kind_->currentText());
  marker_->setEnabled(!is_json(e.w));
  json_->setEnabled(is_json(e.w));
  show_row(r);
  // A change to the SearXNG row has to show in the separate address field. The second test catches
  // a rename that makes the first such row or takes the last one away, since the field must then
  // be switched on or off.
  if (r == searxng_row() || searxng_->isEnabled() != (searxng_row() >= 0)) show_rows();
}

void EnginesDialog::enable_buttons() {
  const int r = current();
  const int n = static_cast<int>(rows_.size());
  // The limit is the number of slots in the store, the same one that add_row checks itself.
  add_->setEnabled(n < kWebRows);
  remove_->setEnabled(r >= 0);
  up_->setEnabled(r > 0);
  down_->setEnabled(r >= 0 && r + 1 < n);
  test_->setEnabled(r >= 0);
}

void EnginesDialog::add_row() {
  if (static_cast<int>(rows_.size()) >= kWebRows) return;
  rows_.push_back(new_row());
  show_rows();
  // The new row becomes the current one, which fills the form through the table's signal. Its name
  // is then selected, so typing replaces it.
  table_->setCurrentCell(static_cast<int>(rows_.size()) - 1, 1);
  name_->setFocus();
  name_->selectAll();
}

void EnginesDialog::remove_row() {
  const int r = current();
  if (r < 0) return;
  rows_.erase(rows_.begin() + r);
  show_rows();
  // With 5 rows, removing row 4 chooses row 3; removing row 1 stays at 1, where the former row 2
  // now stands. In the second case the current cell does not change and no signal comes, so the
  // form and buttons are brought up to date by hand.
  table_->setCurrentCell(std::min(r, static_cast<int>(rows_.size()) - 1), 1);
  fill_form();
  enable_buttons();
}

void EnginesDialog::move_row(int by) {
  const int r = current();
  const int to = r + by;
  // r needs its own check: with no row chosen, r is -1, and a move down would give 0 as a valid
  // target.
  if (r < 0 || to < 0 || to >= static_cast<int>(rows_.size())) return;
  // The whole entry changes places, key and flag included. Choosing the target row afterwards
  // changes the current cell, and that signal refreshes the form and buttons.
  std::swap(rows_[static_cast<size_t>(r)], rows_[static_cast<size_t>(to)]);
  show_rows();
  table_->setCurrentCell(to, 1);
}

void EnginesDialog::restore_built_in() {
  rows_ = restored_web_rows(std::move(rows_));
  show_rows();
  // The chosen row keeps its number while its contents change, so no signal from the table would
  // refresh the form.
  fill_form();
  enable_buttons();
}

void EnginesDialog::test_row() {
  const int r = current();
  if (r < 0 || !host_.session) return;
  Session& s = *host_.session;
  // The rows as they stand in the dialog stand in the session's table of today's web for the
  // test, and what the session held comes back after it.
  const auto columns = std::make_tuple(
      s.engine_name, s.engine_urlh, s.engine_url1, s.engine_url2, s.engine_url3, s.engine_url4,
      s.engine_url5, s.engine_link, s.engine_next, s.engine_veri, s.engine_csta, s.engine_cinc,
      s.engine_kind, s.engine_json, s.engine_unwrap, s.engine_key, s.engine_head);
  const EngineTable table = s.engine_table;
  const ListBox flags = s.List3;
  const auto logos = s.Picture1;
  const std::string status_line = s.textbox_status;
  if (!s.run_in_progress) {
    // The columns are emptied first, so that slots after the last row hold nothing of the table
    // that was there before.
    clear_engine_columns(s);
    s.List3 = {};
    for (size_t k = 0; k < rows_.size(); ++k) {
      const WebRowEdit& e = rows_[k];
      const EngineRow& row = e.w.row;
      s.engine_name[k] = row.name;
      s.engine_urlh[k] = row.urlh;
      s.engine_url1[k] = row.url1;
      s.engine_url2[k] = row.url2;
      s.engine_url3[k] = row.url3;
      s.engine_url4[k] = row.url4;
      s.engine_url5[k] = row.url5;
      // A counter text that is not a whole number counts as 0.
      s.engine_csta[k] = read_integer(row.csta).value_or(0);
      s.engine_cinc[k] = read_integer(row.cinc).value_or(0);
      s.engine_link[k] = row.link;
      s.engine_next[k] = row.next;
      s.engine_veri[k] = row.veri;
      // The kind as the table of today's web reads it from the store.
      const std::string kind = lcase(e.w.kind);
      // "", "html" and "HTML" all become "html", and "Json" becomes "json"; another kind goes
      // through with its spelling unchanged.
      s.engine_kind[k] = kind.empty() || kind == "html" ? "html"
                         : kind == "json"               ? "json"
                                                        : e.w.kind;
      s.engine_json[k] = e.w.json;
      s.engine_unwrap[k] = e.w.unwrap;
      s.engine_key[k] = e.key;
      s.engine_head[k] = e.w.head;
      // Entries are added in row order, so that index k in List3 and index k in the columns mean
      // the same engine.
      s.List3.entries.push_back({row.name, e.w.active});
    }
    s.engine_table = EngineTable::web;
  }
  // The CA file of the field for the test; the one in use again after it.
  const std::string ca = from_q(ca_file_->text());
  const bool other_ca = !s.run_in_progress && ca != s.web_ca_file && host_.use_ca_file;
  if (other_ca) {
    if (std::string problem = host_.use_ca_file(ca); !problem.empty()) {
      test_result_->setPlainText(QStringLiteral("Not tried: ") + to_q(problem));
      return;
    }
  }
  test_->setEnabled(false);
  test_result_->setPlainText(QStringLiteral("Testing ") +
                             to_q(rows_[static_cast<size_t>(r)].w.row.name) +
                             QStringLiteral(" ..."));
  // The test takes the slot number plus one, while the report keeps the table's count: the row
  // shown as 2 is passed as 3 and reported as "Slot 2".
  const EngineTestResult result = test_web_engine(s, r + 1, from_q(test_text_->text()));
  // web_ca_file was not changed for the test, so it still names the file to go back to.
  if (other_ca) host_.use_ca_file(s.web_ca_file);
  std::tie(s.engine_name, s.engine_urlh, s.engine_url1, s.engine_url2, s.engine_url3, s.engine_url4,
           s.engine_url5, s.engine_link, s.engine_next, s.engine_veri, s.engine_csta, s.engine_cinc,
           s.engine_kind, s.engine_json, s.engine_unwrap, s.engine_key, s.engine_head) = columns;
  s.engine_table = table;
  s.List3 = flags;
  s.Picture1 = logos;
  // During a run the status line may have moved on since the copy was taken, so the old text is
  // not put over it.
  if (!s.run_in_progress) s.textbox_status = status_line;  // the test's "Searching" lines go
  s.show(Part::status);
  s.show(Part::lists);
  s.show(Part::engines);
  test_->setEnabled(true);
  test_result_->setPlainText(
      to_q(engine_test_text(rows_[static_cast<size_t>(r)].w.row.name, r, result)));
}

void EnginesDialog::save() {
  Session& s = *host_.session;
  if (!s.settings) return;
  const std::string ca = from_q(ca_file_->text());
  // The CA file comes first, so that a refused file ends the save before the option or the rows
  // are written. The session takes the new name only once the file has been accepted.
  if (ca != s.web_ca_file && host_.use_ca_file) {
    if (std::string problem = host_.use_ca_file(ca); !problem.empty()) {
      test_result_->setPlainText(QStringLiteral("Not saved: ") + to_q(problem));
      return;
    }
    s.web_ca_file = ca;
  }
  // An emptied field forgets the file: its key goes.
  write_saved_option(s, *s.settings, *saved_option_of_key("cafile"));
  // On failure the dialog stays open with rows_ unchanged, so the user can try again. The flush at
  // the end of write_web_rows comes after the CA option was written to the same store.
  if (!write_web_rows(*s.settings, rows_)) {
    test_result_->setPlainText(QStringLiteral("The rows could not be saved: cannot write ") +
                               to_q(s.settings->location()));
    return;
  }
  // The table of today's web in use shows the rows at once; during a run it does at the next
  // change of the mode or start.
  if (s.engine_table == EngineTable::web && !s.run_in_progress) load_web_engine_table(s);
  if (host_.sync) host_.sync();
  accept();
}

// Looks for an open dialog by its object name among the window's direct children, so a second call
// brings it to the front with its unsaved edits. Without a window each call makes a new one.
// open() returns at once, and the pointer is good only until the dialog closes and deletes itself.
EnginesDialog* show_engines_dialog(const DialogHost& host) {
  EnginesDialog* dialog = nullptr;
  if (host.window)
    dialog = host.window->findChild<EnginesDialog*>("engines_dialog", Qt::FindDirectChildrenOnly);
  if (!dialog) dialog = new EnginesDialog(host);
  dialog->open();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

void show_engines_dialog(MainWindow& w) { show_engines_dialog(dialog_host(w)); }

}  // namespace wd
