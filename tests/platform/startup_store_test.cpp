// Start-up and Save options through the real INI store, read back from the file's own lines.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engines/engine_table.h"
#include "platform/qt_settings_store.h"
#include "run/startup.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace wd {
namespace {

using test::RecordingLauncher;
using test::TempDir;

class StartUpThroughTheStore : public ::testing::Test {
 protected:
  StartUpThroughTheStore() : cwd_(dir_.path()) {}

  // One session of the program: a fresh store object on the file, start-up, then `work`.
  template <typename Work>
  void session(Work work) {
    QtSettingsStore store(file_);
    Session s;
    s.settings = &store;
    s.launcher = &launcher_;
    start_up(s);
    work(s);
  }
  void session() {
    session([](Session&) {});
  }

  // What the file says: the text after "key=" in the section's lines.
  std::optional<std::string> ini_line(const char* section, const char* key) {
    std::istringstream in(test::read_file(file_));
    const std::string header = "[" + std::string(section) + "]";
    const std::string start = std::string(key) + "=";
    std::optional<std::string> found;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with('['))
        inside = line == header;
      else if (inside && line.starts_with(start))
        found = line.substr(start.size());
    }
    return found;
  }
  std::string ini(const char* section, const char* key) {
    return ini_line(section, key).value_or("");
  }
  bool ini_has(const char* section, const char* key) { return ini_line(section, key).has_value(); }

  // Changes the file as a person in an editor would: `edit` gets the lines of one section.
  template <typename Edit>
  void edit_section(const std::string& section, Edit edit) {
    std::istringstream in(test::read_file(file_));
    std::string out;
    std::vector<std::string> lines;
    bool inside = false;
    auto end_section = [&] {
      if (inside) edit(lines);
      for (const std::string& l : lines) out += l + "\n";
      lines.clear();
    };
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with('[')) {
        end_section();
        inside = line == "[" + section + "]";
      }
      lines.push_back(line);
    }
    end_section();
    dir_.write("config/wd/wd.conf", out);
  }

  TempDir dir_;
  test::ScopedCwd cwd_;
  std::string file_ = dir_.file("config/wd/wd.conf");
  RecordingLauncher launcher_;
};

TEST_F(StartUpThroughTheStore, FirstRunWritesTheDefaultsAndTheEngineRows) {
  std::string status;
  session([&](Session& s) {
    status = s.textbox_status;
    EXPECT_EQ(s.List1.count(), 65);
    EXPECT_EQ(s.List2.count(), 25);
    EXPECT_EQ(s.Textbox_maxhits, "50");
  });
  EXPECT_EQ(status, "Ready");
  ASSERT_EQ(launcher_.commands, std::vector<std::string>{"start wordpad readme.doc"});
  EXPECT_TRUE(std::filesystem::is_directory(dir_.file("output")));

  EXPECT_EQ(ini("option", "maxhits"), "50");
  EXPECT_EQ(ini("option", "maxhost"), "5");
  EXPECT_EQ(ini("option", "maxhost_prio"), "10");
  EXPECT_EQ(ini("option", "lengte"), "35");
  EXPECT_TRUE(ini_has("option", "proxy"));
  EXPECT_EQ(ini("option", "proxy"), "");
  EXPECT_TRUE(ini_has("option", "port"));
  EXPECT_EQ(ini("option", "port"), "");

  EXPECT_EQ(ini("prio", "0"), "65");
  EXPECT_EQ(ini("not", "0"), "25");
  for (int i = 1; i <= 65; ++i) {
    const std::string k = std::to_string(i);
    EXPECT_EQ(ini("prio", k.c_str()), default_priority_texts()[size_t(i - 1)]) << k;
    EXPECT_EQ(ini("a_prio", k.c_str()), "True") << k;
  }
  EXPECT_FALSE(ini_has("a_prio", "66"));
  EXPECT_FALSE(ini_has("a_prio", "0"));
  for (int i = 1; i <= 25; ++i) {
    const std::string k = std::to_string(i);
    EXPECT_EQ(ini("not", k.c_str()), default_skip_texts()[size_t(i - 1)]) << k;
    EXPECT_EQ(ini("a_not", k.c_str()), "True") << k;
  }

  const auto& rows = builtin_engines();
  for (size_t slot = 0; slot < 8; ++slot) {
    const std::string sec = std::to_string(slot + 1);
    const char* c = sec.c_str();
    const std::pair<const char*, const std::string*> fields[] = {
        {"name", &rows[slot].name}, {"urlh", &rows[slot].urlh}, {"url1", &rows[slot].url1},
        {"url2", &rows[slot].url2}, {"url3", &rows[slot].url3}, {"url4", &rows[slot].url4},
        {"url5", &rows[slot].url5}, {"csta", &rows[slot].csta}, {"cinc", &rows[slot].cinc},
        {"link", &rows[slot].link}, {"next", &rows[slot].next}, {"veri", &rows[slot].veri},
    };
    for (const auto& [key, value] : fields) {
      EXPECT_TRUE(ini_has(c, key)) << sec << "/" << key;
      EXPECT_EQ(ini(c, key), *value) << sec << "/" << key;
    }
    EXPECT_EQ(ini(c, "acti"), "True");
  }
  EXPECT_EQ(ini("5", "next"), "<a href=\"/?command=show_page");
  EXPECT_EQ(ini("9", "name"), "end");
}

TEST_F(StartUpThroughTheStore, SecondRunWritesNoDefaultsAndKeepsWhatWasSaved) {
  session([](Session& s) {
    s.List1.entries[1].checked = false;
    s.List1.entries.push_back({"  ", true});  // two blanks are a text of their own
    s.List2.entries[0].text = "caf\xC3\xA9, \"x\"=y";
    s.Textbox_maxhits = "abc";
    save_options(s);
  });
  session([](Session& s) {
    EXPECT_EQ(s.textbox_status, "Ready");
    ASSERT_EQ(s.List1.count(), 66);
    EXPECT_FALSE(s.List1.checked(1));
    EXPECT_TRUE(s.List1.checked(2));
    EXPECT_EQ(s.List1.text(65), "  ");
    EXPECT_EQ(s.List2.text(0), "caf\xC3\xA9, \"x\"=y");
    // Saved as typed, put back as typed.
    EXPECT_EQ(s.Textbox_maxhits, "abc");
  });
  EXPECT_EQ(launcher_.commands.size(), 1u);
  EXPECT_EQ(ini("a_prio", "2"), "False");
}

TEST_F(StartUpThroughTheStore, AnEngineSwitchedOffAndSavedStaysOffWhileItsRowIsRewritten) {
  session([](Session& s) {
    toggle_engine(s, 2);
    save_options(s);
  });
  // An outside change of the row.
  edit_section("3", [](std::vector<std::string>& lines) {
    std::erase_if(lines, [](const std::string& l) { return l.starts_with("url1="); });
    for (std::string& l : lines)
      if (l.starts_with("urlh=")) l = "urlh=http://changed.example";
    lines.push_back("extra=x");
  });
  ASSERT_EQ(ini("3", "urlh"), "http://changed.example");
  session([](Session& s) {
    EXPECT_FALSE(s.List3.checked(2));
    EXPECT_EQ(s.Picture1[2], 86);
    EXPECT_EQ(s.engine_urlh[2], "http://www.hotbot.com");
    EXPECT_TRUE(s.List3.checked(1));
  });
  EXPECT_EQ(ini("3", "acti"), "False");
  EXPECT_EQ(ini("3", "urlh"), "http://www.hotbot.com");
  EXPECT_EQ(ini("3", "url1"), builtin_engines()[2].url1);
  EXPECT_FALSE(ini_has("3", "extra"));
}

// A file edited by hand in a Latin-1 editor holds bytes that are no UTF-8. Start-up rewrites
// the engine rows and so the whole file; the user's values keep their bytes through it, and
// through Save options.
TEST_F(StartUpThroughTheStore, ValuesThatAreNoUtf8KeepTheirBytesThroughStartUpAndSave) {
  dir_.write("config/wd/wd.conf",
             "[option]\nmaxhits=50\nproxy=pr\xF6xy.test\n"
             "[prio]\n0=4\n1=b\xE9ta\n2=\"  caf\xE9 \"\n3=a\xE9,b\n4=caf\xC3\xA9\n"
             "[a_prio]\n1=True\n2=False\n3=True\n4=True\n");
  const std::vector<std::string> texts = {"b\xE9ta", "  caf\xE9 ", "a\xE9,b", "caf\xC3\xA9"};
  auto expect_values = [&](Session& s) {
    ASSERT_EQ(s.List1.count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.List1.text(i), texts[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(s.Textbox_proxyserver, "pr\xF6xy.test");
  };
  session(expect_values);  // the first start reads them as they were written
  session(expect_values);  // the start after it, from the file it rewrote
  session([](Session& s) { save_options(s); });
  session(expect_values);
  QtSettingsStore store(file_);
  EXPECT_EQ(store.read("prio", "1"), "b\xE9ta");
}

TEST_F(StartUpThroughTheStore, ACorruptFileDoesNotStopStartUpAndIsKeptBeside) {
  const std::string garbage("\x00\x01\xff\xfe[[[\n=\n\x89PNG\r\n\x1a\n[prio\n0=abc\n", 27);
  std::filesystem::create_directories(dir_.file("config/wd"));
  dir_.write("config/wd/wd.conf", garbage);
  session([](Session& s) {
    EXPECT_EQ(s.textbox_status, "Ready");
    EXPECT_EQ(s.List1.count(), 65);
  });
  EXPECT_EQ(test::read_file(file_ + kCorruptCopySuffix), garbage);
  // The next start finds a clean file: a second run.
  session([](Session& s) { EXPECT_EQ(s.List1.count(), 65); });
  EXPECT_EQ(launcher_.commands.size(), 1u);
}

TEST_F(StartUpThroughTheStore, ABinaryFileDoesNotStopStartUp) {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919 + 13) % 256);
  dir_.write("config/wd/wd.conf", bytes);
  session([](Session& s) {
    EXPECT_EQ(s.textbox_status, "Ready");
    EXPECT_EQ(s.engine_name[0], "Yahoo");
  });
}

TEST_F(StartUpThroughTheStore, AFileThatIsAFolderDoesNotStopStartUp) {
  std::filesystem::create_directories(file_);
  session([this](Session& s) {
    // Start-up ends as always, and says that what it wrote could not be kept.
    EXPECT_EQ(s.textbox_status, std::string(kSettingsNotSaved) + file_);
    // The store keeps what it was given for this session, though it cannot write it out.
    EXPECT_EQ(s.List1.count(), 65);
  });
  EXPECT_TRUE(std::filesystem::is_directory(file_));
}

// The user a test running as root turns into: file permissions do not bind root.
constexpr uid_t kUnprivileged = 65534;

// Runs `work` in a child process inside `folder`; when the tests run as root, the child first
// gives up root for an unprivileged user. Gives the text `work` returned, or why the child could
// not do it.
template <typename Work>
std::string in_unprivileged_child(const std::string& folder, Work work) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no child";
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivileged) != 0 ||
                             ::setuid(kUnprivileged) != 0))
      out = "the child cannot give up root";
    else if (::chdir(folder.c_str()) != 0)
      out = "the child cannot enter its folder";
    else
      out = work();
    for (size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);  // no test teardown in the child: the folder belongs to the parent
  }
  ::close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " (the child ended abnormally)";
  return out;
}

TEST_F(StartUpThroughTheStore, AnUnreadableFileIsNeitherReadNorOverwritten) {
  // A folder under /tmp, which every user can reach (the build tree may not be), owned by the
  // user the child runs as.
  const TempDir shared("/tmp");
  file_ = shared.file("config/wd/wd.conf");
  const std::string saved = "[option]\nmaxhits=7\n";
  shared.write("config/wd/wd.conf", saved);
  if (geteuid() == 0) {
    ASSERT_EQ(::chown(shared.path().c_str(), kUnprivileged, kUnprivileged), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(shared.path()))
      ASSERT_EQ(::lchown(entry.path().c_str(), kUnprivileged, kUnprivileged), 0);
  }
  ASSERT_EQ(chmod(file_.c_str(), S_IWUSR), 0);

  const std::string seen = in_unprivileged_child(shared.path(), [this] {
    std::string out = ::access(file_.c_str(), R_OK) == 0 ? "readable" : "unreadable";
    session([&](Session& s) {
      out += ", " + s.textbox_status;
      out += s.settings->write("option", "maxhits", "9") ? ", written" : ", not written";
      save_options(s);
    });
    return out;
  });
  // The store refuses every change, so start-up says that what it wrote is not kept.
  EXPECT_EQ(seen, "unreadable, " + std::string(kSettingsNotSaved) + file_ + ", not written");

  ASSERT_EQ(chmod(file_.c_str(), S_IRUSR | S_IWUSR), 0);
  EXPECT_EQ(test::read_file(file_), saved);
}

}  // namespace
}  // namespace wd
