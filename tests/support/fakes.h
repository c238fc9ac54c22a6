// Scripted services for tests: a store in memory, a launcher and a display that record, a clock
// that says what it is told.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/services.h"
#include "core/session.h"

namespace wd::test {

class MemoryStore : public SettingsStore {
 public:
  std::map<std::string, std::map<std::string, std::string>> sections;
  bool refuse_writes = false;
  bool refuse_flush = false;  // every change is taken, but none can be made durable
  std::string read(const std::string& section, const std::string& key) override {
    auto s = sections.find(section);
    if (s == sections.end()) return {};
    auto k = s->second.find(key);
    return k == s->second.end() ? std::string() : k->second;
  }
  bool write(const std::string& section, const std::string& key,
             const std::string& value) override {
    if (refuse_writes) return false;
    sections[section][key] = value;
    return true;
  }
  bool delete_section(const std::string& section) override {
    sections.erase(section);
    return true;
  }
  bool delete_key(const std::string& section, const std::string& key) override {
    auto s = sections.find(section);
    if (s != sections.end()) s->second.erase(key);
    return true;
  }
  bool flush() override { return !refuse_flush; }
  std::string location() const override { return "memory:wd.conf"; }
};

class RecordingLauncher : public Launcher {
 public:
  std::vector<std::string> commands;
  void run(const std::string& command) override { commands.push_back(command); }
};

// Records every status line in order, and how often each part was reported.
class RecordingDisplay : public Display {
 public:
  explicit RecordingDisplay(Session& s) : s_(s) {}
  std::vector<std::string> statuses;
  std::map<Part, int> changes;
  void changed(Part part, bool) override {
    ++changes[part];
    if (part == Part::status) statuses.push_back(s_.textbox_status);
  }

 private:
  Session& s_;
};

class FixedClock : public Clock {
 public:
  std::string value = "0905";
  std::string hhmm() override { return value; }
};

// A yield that runs the action at its nth call (1-based), and counts every call.
struct ScriptedYield {
  int calls = 0;
  std::map<int, std::function<void()>> at;
  std::function<void()> fn() {
    return [this] {
      ++calls;
      auto it = at.find(calls);
      if (it != at.end()) it->second();
    };
  }
};

}  // namespace wd::test
