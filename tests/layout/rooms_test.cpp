// The direction of the rooms of src/: a file includes only its own room and the
// rooms its library links (rooms.txt, written by the build from CMakeLists.txt),
// and the toolkit's headers only where the toolkit is linked.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Rooms = std::map<std::string, std::set<std::string>>;  // room -> rooms it may include

// A file under src/ with its whole text; the first folder of its path names its room, and
// include_faults checks every line of the text.
struct SourceFile {
  std::string path;  // relative to src/, e.g. "state/app_state.h"
  std::string text;
};

// Each line "room: a b c" gives that room the set {a, b, c}; lines without a colon are skipped,
// and a room named on two lines gets both sets merged. "util: " still creates util, with an empty
// set.
Rooms parse_rooms(std::istream& in) {
  Rooms rooms;
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::set<std::string>& below = rooms[line.substr(0, colon)];
    std::istringstream words(line.substr(colon + 1));
    for (std::string w; words >> w;) below.insert(w);
  }
  return rooms;
}

// The room is the path's first folder: "state/app_state.h" gives "state", while a file directly in
// src/, such as "main.cpp", belongs to "main".
std::string room_of(const std::string& path) {
  const auto slash = path.find('/');
  return slash == std::string::npos ? "main" : path.substr(0, slash);
}

// Toolkit headers and the lowest room whose library links them.
const std::vector<std::pair<std::regex, std::set<std::string>>>& toolkit_rules() {
  // Built once, on the first call. Each pattern is anchored at the start of the line, so an
  // indented or commented-out include is not matched.
  static const std::vector<std::pair<std::regex, std::set<std::string>>> rules = {
      {std::regex(R"(^#include <imgui)"), {"look", "views", "panels", "windows", "frame", "main"}},
      {std::regex(R"(^#include <GL/)"), {"textures", "look", "views", "panels", "windows", "frame", "main"}},
      {std::regex(R"(^#include <GLFW/)"), {"frame", "main"}},
  };
  return rules;
}

// One line per fault: "<file>:<line>: <include> (<why>)".
std::vector<std::string> include_faults(const std::vector<SourceFile>& files, const Rooms& rooms) {
  std::vector<std::string> faults;
  // Only a room that lists itself is reported: a longer loop such as util to look to util passes
  // this check.
  for (const auto& [room, below] : rooms)
    if (below.count(room)) faults.push_back(room + ": the room is below itself (a cycle)");
  // Captures the folder before the first slash of a quoted include ("look/style.h" gives "look");
  // a quoted include with no slash does not match and is never checked.
  static const std::regex project_include(R"(^#include "([^"/]+)/[^"]+")");
  for (const SourceFile& f : files) {
    const std::string room = room_of(f.path);
    const auto known = rooms.find(room);
    // A room missing from the table gives one fault for the file, and none of its lines are
    // checked.
    if (known == rooms.end()) {
      faults.push_back(f.path + ": room \"" + room + "\" has no library");
      continue;
    }
    std::istringstream lines(f.text);
    std::string line;
    // Counting starts at 1, so the second line of a file is reported as ":2:".
    for (int n = 1; std::getline(lines, line); ++n) {
      std::smatch m;
      const std::string where = f.path + ":" + std::to_string(n) + ": " + line;
      if (std::regex_search(line, m, project_include)) {
        const std::string to = m[1];
        // A file's own room is always allowed, even though no room lists itself.
        if (to != room && !known->second.count(to))
          faults.push_back(where + " (" + room + " may not include " + to + ")");
      }
      for (const auto& [pattern, allowed] : toolkit_rules())
        if (std::regex_search(line, pattern) && !allowed.count(room))
          faults.push_back(where + " (no toolkit in " + room + ")");
    }
  }
  return faults;
}

// Only regular .h and .cpp files are read. The path is made relative to src/ with forward slashes,
// so room_of splits it the same way on every platform.
std::vector<SourceFile> read_tree(const fs::path& src) {
  std::vector<SourceFile> files;
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    std::ifstream in(e.path());
    std::stringstream text;
    text << in.rdbuf();
    files.push_back({fs::relative(e.path(), src).generic_string(), text.str()});
  }
  return files;
}

// A chain of four rooms in which each room may include those listed before it.
Rooms sample_rooms() {
  std::istringstream in("util: \nstate: util\nlook: state util\nmain: util state look\n");
  return parse_rooms(in);
}

TEST(Rooms, FaultsNameTheUpwardIncludeTheCycleAndTheToolkit) {
  struct Case {
    const char* name;
    SourceFile file;
    size_t faults;
    const char* names;  // a part of the first fault
  };
  const Case cases[] = {
      {"downward", {"look/a.cpp", "#include \"state/b.h\"\n#include \"util/c.h\"\n#include <imgui.h>\n"}, 0, ""},
      {"own room", {"state/a.cpp", "#include \"state/b.h\"\n"}, 0, ""},
      {"upward", {"state/a.cpp", "#include <string>\n#include \"look/style.h\"\n"}, 1,
       "state/a.cpp:2: #include \"look/style.h\" (state may not include look)"},
      {"toolkit below the look", {"state/a.cpp", "#include <imgui.h>\n"}, 1, "(no toolkit in state)"},
      {"window layer below the frame", {"look/a.cpp", "#include <GLFW/glfw3.h>\n"}, 1, "(no toolkit in look)"},
      {"unknown room", {"misc/a.cpp", "\n"}, 1, "room \"misc\" has no library"},
      {"main includes all", {"main.cpp", "#include \"look/a.h\"\n#include <GLFW/glfw3.h>\n"}, 0, ""},
  };
  for (const Case& c : cases) {
    // Each case is checked alone, and only the first fault's text is matched.
    const auto faults = include_faults({c.file}, sample_rooms());
    ASSERT_EQ(faults.size(), c.faults) << c.name;
    if (c.faults) EXPECT_NE(faults[0].find(c.names), std::string::npos) << c.name << ": " << faults[0];
  }
  // util listing look closes a loop, yet only look listing itself is reported, so exactly one
  // fault is expected.
  Rooms cycle = sample_rooms();
  cycle["util"].insert("look");
  cycle["look"].insert("look");
  const auto faults = include_faults({}, cycle);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0], "look: the room is below itself (a cycle)");
}

TEST(Rooms, EveryIncludeOfTheTreeRunsDownward) {
  std::ifstream in(VT_ROOMS_FILE);
  ASSERT_TRUE(in) << VT_ROOMS_FILE;
  const Rooms rooms = parse_rooms(in);
  // These lower bounds stop a wrong path or an empty tree from passing with no faults.
  ASSERT_GE(rooms.size(), 10u);
  const std::vector<SourceFile> files = read_tree(fs::path(VT_SOURCE_DIR) / "src");
  ASSERT_GT(files.size(), 100u);
  std::string all;
  // All faults are joined into one string, so a failure prints every one of them at once.
  for (const std::string& f : include_faults(files, rooms)) all += f + "\n";
  EXPECT_EQ(all, "");
}

// Tests mirror the rooms: every folder of tests/ is a room's or one of the few shared ones.
TEST(Rooms, TestFoldersAreRooms) {
  std::ifstream in(VT_ROOMS_FILE);
  const Rooms rooms = parse_rooms(in);
  // Folders of tests/ that belong to no room but are still allowed.
  const std::set<std::string> shared = {"e2e", "support", "fixtures", "fake_ai", "layout"};
  std::string all;
  for (const auto& e : fs::directory_iterator(fs::path(VT_SOURCE_DIR) / "tests")) {
    if (!e.is_directory()) continue;
    const std::string name = e.path().filename().string();
    if (!rooms.count(name) && !shared.count(name)) all += name + "\n";
  }
  EXPECT_EQ(all, "");
}

}  // namespace
