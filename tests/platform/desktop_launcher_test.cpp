// The desktop launcher: which address or file each "start" command opens, handed on whole.
#include "platform/desktop_launcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace wd {
namespace {

struct Case {
  std::string command;
  std::string opened;  // the URL the opener gets; empty: nothing is opened
};

TEST(DesktopLauncher, OpensAddressesMailAndFilesWhole) {
  test::TempDir dir;
  test::ScopedCwd cwd(dir.path());
  const std::string here = QDir::current().absolutePath().toStdString();
  const Case cases[] = {
      {"start http://www.example.org/a.htm", "http://www.example.org/a.htm"},
      // The query with its ampersands stays one address.
      {"start http://h.test/q?p=a b&c=%22d%22", "http://h.test/q?p=a%20b&c=%22d%22"},
      // A scanned entry keeps its capital; the scheme means the same.
      {"start Http://h.test/X", "http://h.test/X"},
      {"start mailto:support@example.org", "mailto:support@example.org"},
      {"start output/egypt.htm", "file://" + here + "/output/egypt.htm"},
      {"start /tmp/x y.htm", "file:///tmp/x%20y.htm"},
      {"start ", ""},          // a browser button without a current row
      {"open http://h/", ""},  // not a launcher command
      {"", ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> opened;
    DesktopLauncher launcher(
        [&](const QUrl& url) { opened.push_back(url.toString(QUrl::FullyEncoded).toStdString()); },
        [] { return QString(); });
    launcher.run(c.command);
    if (c.opened.empty()) {
      EXPECT_TRUE(opened.empty()) << c.command;
    } else {
      EXPECT_EQ(opened, std::vector<std::string>{c.opened}) << c.command;
    }
  }
}

TEST(DesktopLauncher, TheReadmeCommandOpensTheReadmeFile) {
  std::vector<QUrl> opened;
  DesktopLauncher launcher([&](const QUrl& url) { opened.push_back(url); },
                           [] { return QStringLiteral("/opt/wendrel/readme.txt"); });
  launcher.run("start wordpad readme.doc");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toLocalFile().toStdString(), "/opt/wendrel/readme.txt");
  // Without a readme there is nothing to open, and nothing fails.
  DesktopLauncher without([&](const QUrl& url) { opened.push_back(url); }, {});
  without.run("start wordpad readme.doc");
  EXPECT_EQ(opened.size(), 1u);
}

}  // namespace
}  // namespace wd
