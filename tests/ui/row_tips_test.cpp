// The tool tips of the rows of the link tables: where a row was found, the status of the answer
// today's web got for it, where redirects led it, and why it stands where it does, with the
// words of a refused certificate. First rows put into the tables as a run leaves them, then a
// page opened in today's web whose links are checked on a real nginx on loopback.
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QtTest>
#include <string>

#include "core/session.h"
#include "support/nginx.h"
#include "support/web_sites.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/open_dialog.h"
#include "window_fixture.h"

using namespace wd;

namespace {

// Compares the tool tips of rows in the link tables with text built from session state. One test
// appends rows by hand, fills the session's maps of statuses, redirects and final addresses, and
// syncs the window; the other enters an address in the Open dialog and reads the tips the run
// leaves. The fixture sets up and tears down the window around each test, while the sites are
// started once and shared. Both tests use kPage as the page the rows were found on.
constexpr const char* kPage = "https://a.test/links.htm";

// A missing or repeated row gives the placeholder text, so the comparison fails with a readable
// message instead of reading an absent item.
QString tip_of(QListWidget* list, const std::string& text) {
  const QList<QListWidgetItem*> found =
      list->findItems(QString::fromStdString(text), Qt::MatchExactly);
  return found.size() == 1 ? found.first()->toolTip() : QStringLiteral("(no single row)");
}

}  // namespace

class RowTipsTest : public QObject, protected test::WindowFixture {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init() { set_up_window(); }
  void cleanup() { tear_down_window(); }

  void each_row_says_its_status_address_and_reason();
  void the_rows_of_a_checked_page_say_what_happened();

 private:
  Session& s() { return window_->session(); }
  QListWidget* table(const char* name) { return window_->findChild<QListWidget*>(name); }
  // Created in initTestCase and kept across tests; a non-empty error() means the checked-page test
  // is skipped, while the other test needs no site.
  std::unique_ptr<test::WebSites> sites_;
};

void RowTipsTest::initTestCase() {
  sites_ = std::make_unique<test::WebSites>();
  if (sites_->error().empty()) {
    test::Nginx& web = sites_->nginx();
    std::string page;
    // Four outcomes from one page: a file that exists, one never written below and so answered
    // with 404, a plain http address that is redirected, and a host whose certificate is refused.
    for (const char* link : {"https://a.test/one.htm", "https://a.test/missing.htm",
                             "http://a.test/two.htm", "https://other.test/index.html"})
      page += std::string("<a href=\"") + link + "\">x</a>\n";
    web.write("a/links.htm", page);
    web.write("a/one.htm", "<title>One</title>");
    web.write("a/two.htm", "<title>Two</title>");
    // Both variables are set before the first window exists. The catch-all entry after the sites'
    // own rules sends other hosts to a closed loopback port.
    qputenv("WENDREL_CONNECT_TO", QByteArray::fromStdString(sites_->rules() + ",*:127.0.0.1:9"));
    qputenv("WENDREL_CA_FILE", QByteArray::fromStdString(sites_->ca_file()));
  } else {
    qputenv("WENDREL_CONNECT_TO", "*:127.0.0.1:9");
  }
}

void RowTipsTest::each_row_says_its_status_address_and_reason() {
  struct Case {
    Table table;
    Entry row;
    int status;             // 0: no answer known
    Session::Redirect to;   // hops 0: none
    std::string final_url;  // empty: none
    std::string tip;        // after "Found on: PAGE\n"
  };
  // The row stores only a number for the certificate words, so the expected tip also proves that
  // the number is turned back into its text.
  const uint16_t words = reason_text_number(s(), "self-signed certificate in chain");
  // The moved.test case has both a redirect and an equal final address, yet expects only the
  // redirect line; final.test has no redirect and so expects the final address line. A single hop
  // is written "1 hop", and "permanent" appears only when the third redirect field is true.
  const Case cases[] = {
      {Table::links, {"https://good.test/", false}, 200, {}, "", "Status: 200"},
      // A scanned row carries its mark; its answer is kept without it.
      {Table::links, {"Https://scanned.test/", false}, 200, {}, "", "Status: 200"},
      {Table::skipped,
       {"https://gone.test/x", false, Reason::status, 404},
       404,
       {},
       "",
       "Reason: status 404\nStatus: 404"},
      {Table::links,
       {"http://moved.test/", false},
       200,
       {"https://moved.test/new", 2, true},
       "https://moved.test/new",
       "Status: 200\nRedirected to: https://moved.test/new (2 hops, permanent)"},
      {Table::links,
       {"https://once.test/", false},
       200,
       {"https://once.test/b", 1, false},
       "",
       "Status: 200\nRedirected to: https://once.test/b (1 hop)"},
      {Table::links,
       {"https://final.test/", false},
       200,
       {},
       "https://www.final.test/",
       "Status: 200\nFinal address: https://www.final.test/"},
      {Table::skipped,
       {"https://bad.test/", false, Reason::certificate, words},
       0,
       {},
       "",
       "Reason: certificate not trusted: self-signed certificate in chain"},
      {Table::skipped,
       {"http://skip.test/", false, Reason::skip_text},
       0,
       {},
       "",
       "Reason: skip text"},
  };
  s().Checkbox_clear = true;
  const uint32_t page = found_page(s(), kPage);
  for (const Case& c : cases) {
    Entry e = c.row;
    e.found_on = page;
    std::string key = e.text;
    key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
    // Zero status, zero hops and an empty final address add no map entry, so the tip must leave
    // out the matching line.
    if (c.status) s().web_status[key] = c.status;
    if (c.to.hops) s().web_redirects[key] = c.to;
    if (!c.final_url.empty()) s().web_final[key] = c.final_url;
    QVERIFY(table_append(s(), c.table, e, false));
  }
  window_->sync_from_session();
  for (const Case& c : cases) {
    QListWidget* list = table(c.table == Table::links ? "listbox_links" : "listbox_skipped");
    QCOMPARE(tip_of(list, c.row.text),
             QString::fromStdString(std::string("Found on: ") + kPage + "\n" + c.tip));
  }
}

void RowTipsTest::the_rows_of_a_checked_page_say_what_happened() {
  if (!sites_->error().empty()) QSKIP(sites_->error().c_str());
  s().web_mode = true;
  s().Checkbox_check = true;
  s().Checkbox_follow = false;
  s().Checkbox_stayhost = false;
  s().Checkbox_clear = true;
  s().textbox_maxhost = "100";
  s().Textbox_lengte = "120";
  window_->sync_from_session();
  show_open_dialog(*window_);
  // The guarded pointer becomes null when the dialog is deleted, which the wait below depends on;
  // a plain pointer would dangle.
  QPointer<OpenDialog> dialog = window_->findChild<OpenDialog*>("Openfile");
  QVERIFY(dialog);
  auto* address = dialog->findChild<QLineEdit*>("Text1");
  address->setText(QString::fromUtf8(kPage));
  QTest::keyClick(address, Qt::Key_Return);
  // Waits until the run has ended and the dialog is gone, for at most 60 seconds, since the tips
  // are complete only after the links have been checked.
  QTRY_VERIFY_WITH_TIMEOUT(!s().run_in_progress && !dialog, 60000);

  const std::string found = std::string("Found on: ") + kPage + "\n";
  QCOMPARE(tip_of(table("listbox_links"), "https://a.test/one.htm"),
           QString::fromStdString(found + "Status: 200"));
  // The row keeps the http address from the page, while the status is that of the answer after the
  // redirect: 200, not the redirect's own code.
  QCOMPARE(tip_of(table("listbox_links"), "http://a.test/two.htm"),
           QString::fromStdString(
               found + "Status: 200\nRedirected to: https://a.test/two.htm (1 hop, permanent)"));
  QCOMPARE(tip_of(table("listbox_skipped"), "https://a.test/missing.htm"),
           QString::fromStdString(found + "Reason: status 404\nStatus: 404"));
  // The exact certificate words are not fixed here, so only the start of the tip is compared. No
  // HTTP answer came, hence no status line, and the reason must not be mistaken for a failed
  // connection.
  const QString refused = tip_of(table("listbox_skipped"), "https://other.test/index.html");
  QVERIFY2(refused.startsWith(QString::fromStdString(found + "Reason: certificate not trusted: ")),
           qPrintable(refused));
  QVERIFY2(!refused.contains(QStringLiteral("no connection")), qPrintable(refused));
  QVERIFY2(!refused.contains(QStringLiteral("Status:")), qPrintable(refused));
}

QTEST_MAIN(RowTipsTest)
#include "row_tips_test.moc"
