#include "net/local_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "net/fetch.h"
#include "run/run.h"
#include "support/fakes.h"
#include "support/sanitizer.h"
#include "support/scripted_socket.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

struct ItemsCase {
  const char* name;
  std::string bytes;
  std::string expected;
};

TEST(ReadItems, ReadsLikeCommaSeparatedText) {
  const ItemsCase cases[] = {
      {"the dialog's example", "a,b ,\"c,d\"\n", "abc,d"},
      {"line ends of every kind", "x\r\ny\rz\nw", "xyzw"},
      {"blanks at both ends trimmed, inner kept", "  a b  ,  c\n", "a bc"},
      {"quoted item spans a line end", "\"p\nq\",r", "p\nqr"},
      {"text after a closing quote is kept", "\"ab\"cd,e", "abcde"},
      {"quote inside an unquoted item is a character", "ab\"c,d", "ab\"cd"},
      {"unclosed quote runs to the end", "\"abc", "abc"},
      {"numbers keep their exact characters", "007, 1.50 ,1e3", "0071.501e3"},
      {"a tab is no blank", "\ta\t,b", "\ta\tb"},
      {"links, one a line", "http://h/a.htm\nhttp://h/b.htm\n", "http://h/a.htmhttp://h/b.htm"},
      {"an empty file", "", ""},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    std::string path = dir.write("f.txt", c.bytes);
    std::string out = "old";
    EXPECT_TRUE(read_items(path, out, 1 << 20)) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(ReadItems, StopsBeforeTheItemThatPassesTheCapacity) {
  test::TempDir dir;
  std::string path = dir.write("f.txt", "aaaa,bbbb,cccc,dddd");
  std::string out;
  EXPECT_TRUE(read_items(path, out, 10));
  EXPECT_EQ(out, "aaaabbbb");
}

// A file of zeros holds no separator: it is one endless item. Reading it must end at the
// capacity, not gather the whole file; the child has room for far less than the file.
TEST(ReadItems, AnItemWithoutEndIsNotGatheredPastTheCapacity) {
  if (test::kAddressSanitizer)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
  test::TempDir dir;
  const std::string path = dir.file("zeros.img");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const off_t size = off_t{4} << 30;
  const bool sparse = ::ftruncate(fd, size) == 0;
  ::close(fd);
  if (!sparse) GTEST_SKIP() << "no room for a sparse file";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto read_with_little_room = [&path] {
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    ::setrlimit(RLIMIT_AS, &limit);
    std::string out;
    const bool read = read_items(path, out, 1 << 16);
    // The child ends without destructors: the folder it made (it runs the test anew) goes here,
    // or every run would leave a 4 GB file behind.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ec);
    std::_Exit(read && out.empty() ? 0 : 1);
  };
  EXPECT_EXIT(read_with_little_room(), ::testing::ExitedWithCode(0), "");
}

TEST(ReadItems, RefusesWhatIsNoRegularFile) {
  test::TempDir dir;
  std::string out = "old";
  EXPECT_FALSE(read_items(dir.file("missing.txt"), out, 1 << 20));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(read_items(dir.path(), out, 1 << 20));
  // An endless device and a FIFO without a writer would hang a plain read.
  EXPECT_FALSE(read_items("/dev/zero", out, 1 << 20));
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(read_items(fifo, out, 1 << 20));
  EXPECT_TRUE(out.empty());
}

class LocalPages : public ::testing::Test {
 protected:
  Session s;
  test::RecordingDisplay display{s};
  test::TempDir dir;
  void SetUp() override { s.display = &display; }
};

TEST_F(LocalPages, OphalenSchijfLoadsTheFileAfterTheProtocol) {
  std::string path = dir.write("links.txt", "http://h/a.htm, http://h/b.htm\n");
  s.current_url = "file://" + path;
  s.sourceview = "previous page";
  ophalen_schijf(s);
  EXPECT_EQ(s.sourceview, "http://h/a.htmhttp://h/b.htm");
  EXPECT_EQ(display.statuses,
            (std::vector<std::string>{"Loading file", kPageLoaded, "Loading file", kPageLoaded}));
}

TEST_F(LocalPages, OphalenSchijfLeavesTheBufferEmptyForWhatCannotBeRead) {
  // A name with a NUL names no file; cut at the NUL it would name another one.
  const std::string cut_short = dir.write("a.txt", "other file") + std::string(1, '\0') + ".htm";
  const std::string names[] = {dir.file("missing.htm"), dir.path(), "/dev/zero", cut_short};
  for (const std::string& name : names) {
    s.current_url = "file://" + name;
    s.sourceview = "previous page";
    ophalen_schijf(s);
    EXPECT_TRUE(s.sourceview.empty()) << name;
  }
}

TEST_F(LocalPages, OphalenSchijfStopsAtThePageBufferCapacity) {
  std::string big;
  for (int i = 0; i < 1000; ++i) big += "http://h/" + std::to_string(i) + "\n";
  s.current_url = "file://" + dir.write("big.txt", big);
  s.page_buffer_capacity = 100;
  ophalen_schijf(s);
  EXPECT_LE(s.sourceview.size(), 100u);
  EXPECT_EQ(s.sourceview.rfind("http://h/0", 0), 0u);
}

}  // namespace
}  // namespace wd
