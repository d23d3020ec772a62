// The README's host example: the README prints tools/host/first_frame.cpp
// whole, its two commands build and run it from the folder of a clone, and
// the program prints what the README says it prints.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the README says of the host example: the program in its c++ block,
// the commands (the first indented block after it) and what they print (the
// second).
struct ReadmeExample {
  std::string program;
  std::vector<std::string> commands;
  std::string printed;
};

ReadmeExample ReadReadme() {
  ReadmeExample out;
  const std::string readme = ReadFile(ZT_SOURCE_DIR "/README.md");
  const size_t section = readme.find("\n## Use it from your program\n");
  if (section == std::string::npos) return out;
  const size_t end = readme.find("\n## ", section + 1);
  const std::string text = readme.substr(section, end == std::string::npos ? std::string::npos : end - section);
  const std::string fence = "\n```c++\n";
  const size_t open = text.find(fence);
  const size_t close = open == std::string::npos ? open : text.find("\n```\n", open + fence.size() - 1);
  if (close == std::string::npos) return out;
  out.program = text.substr(open + fence.size(), close + 1 - (open + fence.size()));
  std::istringstream lines(text.substr(close + 5));
  std::vector<std::vector<std::string>> blocks;
  bool inBlock = false;
  for (std::string line; std::getline(lines, line);) {
    const bool indented = line.rfind("    ", 0) == 0;
    if (indented && !inBlock) blocks.emplace_back();
    if (indented) blocks.back().push_back(line.substr(4));
    inBlock = indented;
  }
  if (blocks.size() < 2) return out;
  out.commands = blocks[0];
  for (const std::string& line : blocks[1]) out.printed += line + "\n";
  return out;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a shell command; its output and error output go to *output.
int RunShell(const std::string& command, std::string* output) {
  output->clear();
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output->append(buffer, n);
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST(HostExample, TheReadmePrintsTheProgramWholeWithItsCommandsAndOutput) {
  const ReadmeExample readme = ReadReadme();
  EXPECT_EQ(readme.program, ReadFile(ZT_SOURCE_DIR "/tools/host/first_frame.cpp"));
  ASSERT_EQ(readme.commands.size(), 2u);
  EXPECT_EQ(readme.commands[0].rfind("g++ ", 0), 0u) << readme.commands[0];
  EXPECT_NE(readme.printed.find("720 x 576 UYVY"), std::string::npos) << readme.printed;
}

// The in-tree build, given the build's module folder, prints what the
// README prints (which names the clone's build/modules).
TEST(HostExample, TheBuiltProgramPrintsWhatTheReadmeSays) {
  const ReadmeExample readme = ReadReadme();
  ScratchDir scratch("zt_first_frame_");
  ASSERT_TRUE(scratch.Made());
  std::string output;
  const int status = RunShell(
      "ZT_REGISTRY_DIR=" + Quoted(scratch / "registry") + " " + Quoted(ZT_FIRST_FRAME) + " " + Quoted(ZT_MODULE_DIR),
      &output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, Replaced(readme.printed, "build/modules", ZT_MODULE_DIR));
  EXPECT_TRUE(fs::is_directory(scratch / "registry")) << "the classes were registered elsewhere";
}

TEST(HostExample, AFolderWithoutTheModulesIsNamedAndTheProgramFails) {
  ScratchDir scratch("zt_first_frame_");
  ASSERT_TRUE(scratch.Made());
  std::string output;
  const int status = RunShell(
      "cd " + Quoted(scratch.Path()) + " && ZT_REGISTRY_DIR=registry " + Quoted(ZT_FIRST_FRAME) + " no-modules-here",
      &output);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(output, "loading no-modules-here/ZTCore.so failed (0x80004005)\n");
}

// The README's two commands, run as they are printed from a folder that
// holds the tree's sources and a build/ of this build's platform library and
// modules: what they make stays in that folder.
TEST(HostExample, TheReadmeCommandsBuildAndRunItFromTheCloneFolder) {
  const ReadmeExample readme = ReadReadme();
  ASSERT_EQ(readme.commands.size(), 2u);
  ScratchDir scratch("zt_first_frame_clone_");
  ASSERT_TRUE(scratch.Made());
  const fs::path build = fs::canonical(ZT_BUILD_DIR);
  for (const fs::directory_entry& entry : fs::directory_iterator(ZT_SOURCE_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name == ".git" || name.rfind("build", 0) == 0 || fs::equivalent(entry.path(), build)) continue;
    if (entry.is_directory())
      fs::create_directory_symlink(entry.path(), scratch / name);
    else
      fs::create_symlink(entry.path(), scratch / name);
  }
  ASSERT_TRUE(fs::create_directory(scratch / "build"));
  fs::create_directory_symlink(build / "platform", scratch / "build/platform");
  fs::create_directory_symlink(build / "modules", scratch / "build/modules");
  std::string compile = readme.commands[0];
#ifdef ZT_HOST_SANITIZE
  compile = Replaced(compile, "g++ ", "g++ " ZT_HOST_SANITIZE " ");
#endif
  std::string output;
  ASSERT_EQ(RunShell("cd " + Quoted(scratch.Path()) + " && " + compile, &output), 0) << compile << "\n" << output;
  EXPECT_EQ(RunShell("cd " + Quoted(scratch.Path()) + " && " + readme.commands[1], &output), 0) << output;
  EXPECT_EQ(output, readme.printed);
  EXPECT_TRUE(fs::is_directory(scratch / "build/host-registry")) << "the classes were registered elsewhere";
}

}  // namespace
