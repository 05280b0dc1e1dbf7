// A writer of the share data file killed with SIGKILL at random moments of its saving, many
// times over: after every kill the file reads, and it reads as the old or the new tree, never
// as anything else.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "catalogue/data_file.h"
#include "catalogue/share_item.h"

namespace lintaro::reliability {
namespace {

// A tree large enough that a save takes a while: `count` real folders below the root, each
// titled after `generation`, so the two trees differ everywhere.
std::unique_ptr<LintaroItem2> TreeOf(int generation, int count) {
  auto root = std::make_unique<LintaroItem2>();
  root->title = "Home " + std::to_string(generation);
  for (int i = 0; i < count; ++i) {
    auto child = std::make_unique<LintaroItem2>();
    child->title = "share " + std::to_string(generation) + "-" + std::to_string(i);
    child->isVirtual = 0;
    child->path = "/srv/" + std::string(200, static_cast<char>('a' + generation % 26));
    root->AddChild(std::move(child));
  }
  return root;
}

TEST(DataFileKillTest, EveryKilledSaveLeavesTheOldOrTheNewTree) {
  std::string pattern = std::filesystem::temp_directory_path() / "lintaro-kill-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern;
  const std::string path = folder + "/Lintaro.dat";
  constexpr int kItems = 1000;  // about 0.5 MB of records
  const std::vector<char> oldBytes = SerializeTree(*TreeOf(0, kItems));
  const std::vector<char> newBytes = SerializeTree(*TreeOf(1, kItems));
  ASSERT_TRUE(WriteShareDataFile(*TreeOf(0, kItems), path));

  std::mt19937 random(20261215);
  constexpr int kKills = 100;
  int sawOld = 0;
  int sawNew = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // The child saves the two trees in turn until it is killed.
      for (int generation = 1;; generation = 1 - generation) {
        WriteShareDataFile(*TreeOf(generation, kItems), path);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 100000));
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    LintaroItem2 root;
    ASSERT_TRUE(ReadShareDataFile(root, path)) << "after kill " << kill;
    const std::vector<char> read = SerializeTree(root);
    if (read == oldBytes) {
      ++sawOld;
    } else if (read == newBytes) {
      ++sawNew;
    } else {
      FAIL() << "after kill " << kill << " the file holds neither tree";
    }
  }
  int leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    leftovers += entry.path().filename() != "Lintaro.dat" ? 1 : 0;
  }
  std::printf(
      "data file: %d kills, read as the first tree %d times, the second %d times; "
      "%d temporary files left by killed writers\n",
      kKills, sawOld, sawNew, leftovers);
  // Both outcomes happened, so the kills did land in the middle of the saving.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace lintaro::reliability
