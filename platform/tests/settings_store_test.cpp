/*
 * Checks SettingsStore, an INI-style store of named values in sections, through its read and write
 * calls on files in a TestFolder. Reads fall back to the given default for a missing file, section
 * or key, and names match ignoring ASCII case. Writes create the file with mode 0600 and its
 * folder with 0700. Each read must see the file as it is at that moment. Values written by another
 * store object, by hand or by several threads at once must all come through, and awkward values
 * must round-trip unchanged.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/tests/test_folder.h"

namespace lintaro {
namespace {

using testing::ScopedEnv;
using testing::TestFolder;

// Returns the permission bits, including setuid, setgid and sticky. It uses EXPECT because ASSERT
// cannot be used in a function that returns a value.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(SettingsStoreTest, ForUserLivesUnderConfigHome) {
  TestFolder folder;
  ScopedEnv config("XDG_CONFIG_HOME", folder / "conf");
  SettingsStore store = SettingsStore::ForUser();
  // ForUser builds its path from XDG_CONFIG_HOME, which ScopedEnv sets for this test only.
  EXPECT_EQ(store.FilePath(), folder / "conf/BRANTHOLMEN/Lintaro.conf");
  // The write is what creates the file and its folder, so the modes are checked after it.
  ASSERT_TRUE(store.WriteInt("Settings", "EnableTN", 1));
  EXPECT_EQ(ModeOf(store.FilePath()), 0600u);
  EXPECT_EQ(ModeOf(folder / "conf/BRANTHOLMEN"), 0700u);
}

TEST(SettingsStoreTest, MissingFileAndMissingValuesGiveDefaults) {
  TestFolder folder;
  // The parent folder does not exist, so the reads below start from no file at all.
  SettingsStore store(folder / "none/Lintaro.conf");
  EXPECT_EQ(store.ReadString("Settings", "Port", "dflt"), "dflt");
  EXPECT_EQ(store.ReadInt("Settings", "MapPort", 1), 1);
  // The write must succeed even though the folder is missing. It adds only Port, so Password and
  // the other section still read as defaults.
  ASSERT_TRUE(store.WriteString("Settings", "Port", "8080"));
  EXPECT_EQ(store.ReadString("Settings", "Password", ""), "");
  EXPECT_EQ(store.ReadString("Workspace", "Port", "other"), "other") << "sections are apart";
}

TEST(SettingsStoreTest, ValuesRoundTripAndOverwrite) {
  TestFolder folder;
  SettingsStore store(folder / "Lintaro.conf");
  ASSERT_TRUE(store.WriteString("Settings", "Port", "8080"));
  ASSERT_TRUE(store.WriteInt("Settings", "MapPort", 0));
  ASSERT_TRUE(store.WriteInt("Workspace", "ApplicationLook", 212));
  // Rewrites a key already present; the read below must see only the newer value.
  ASSERT_TRUE(store.WriteString("Settings", "Port", "9090"));
  ASSERT_TRUE(store.WriteInt("Settings", "Negative", -42));
  EXPECT_EQ(store.ReadString("Settings", "Port"), "9090");
  EXPECT_EQ(store.ReadInt("Settings", "MapPort", 1), 0);
  EXPECT_EQ(store.ReadInt("Workspace", "ApplicationLook", 216), 212);
  EXPECT_EQ(store.ReadInt("Settings", "Negative", 0), -42);
  EXPECT_EQ(store.ReadInt("Settings", "Port", 7), 9090) << "a decimal string reads as a number";
}

TEST(SettingsStoreTest, NamesMatchWithoutRegardToAsciiCase) {
  TestFolder folder;
  SettingsStore store(folder / "Lintaro.conf");
  ASSERT_TRUE(store.WriteString("Settings", "LastFolder", "/a"));
  // Differs from the first write only in case, so it must replace that value rather than add a
  // second one.
  ASSERT_TRUE(store.WriteString("settings", "lastfolder", "/b"));
  EXPECT_EQ(store.ReadString("SETTINGS", "LASTFOLDER"), "/b");
}

TEST(SettingsStoreTest, AWriteElsewhereIsSeenAtTheNextRead) {
  TestFolder folder;
  SettingsStore reader(folder / "Lintaro.conf");
  SettingsStore writer(folder / "Lintaro.conf");
  EXPECT_EQ(reader.ReadInt("Settings", "EnableTN", 0), 0);
  ASSERT_TRUE(writer.WriteInt("Settings", "EnableTN", 1));
  // The reader read the file before the write, so this checks that it reads again rather than
  // keeping what it saw.
  EXPECT_EQ(reader.ReadInt("Settings", "EnableTN", 0), 1);
}

TEST(SettingsStoreTest, AwkwardValuesRoundTrip) {
  // Each value holds something a plain key=value line would misread: separators, a section header,
  // line breaks, backslashes, comment markers, edge spaces, a NUL byte, non-ASCII bytes and a
  // trailing backslash.
  const std::vector<std::string> values = {"",
                                           "a=b=c",
                                           "[Settings]",
                                           "line1\nline2\r\n",
                                           "back\\slash\\",
                                           "; not a comment",
                                           "# nor this",
                                           "  padded  ",
                                           std::string("nul\0byte", 8),
                                           "\xC3\xA9t\xC3\xA9",
                                           "trailing\\"};
  TestFolder folder;
  SettingsStore store(folder / "Lintaro.conf");
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(store.WriteString("Settings", "v" + std::to_string(i), values[i]));
  }
  // A key holding the separator and brackets must round-trip as well.
  ASSERT_TRUE(store.WriteString("Settings", "odd=name[1]", "x"));
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(store.ReadString("Settings", "v" + std::to_string(i), "absent"), values[i])
        << "value " << i;
  }
  EXPECT_EQ(store.ReadString("Settings", "odd=name[1]"), "x");
  // A value that looks like a section must not have started one.
  EXPECT_EQ(store.ReadString("Settings", "v0", "absent"), "");
}

TEST(SettingsStoreTest, HandWrittenFileIsRead) {
  TestFolder folder;
  // Has CRLF line ends, a comment, a blank line and a non-numeric value, as a person might write
  // by hand.
  const std::string path = folder.Write("Lintaro.conf",
                                        "; kept comment\r\n"
                                        "[Settings]\r\n"
                                        "Port=8080\r\n"
                                        "EnableTN=yes\r\n"
                                        "\r\n"
                                        "[Workspace]\r\n"
                                        "ApplicationLook=214\r\n");
  SettingsStore store(path);
  EXPECT_EQ(store.ReadString("Settings", "Port"), "8080");
  EXPECT_EQ(store.ReadInt("Settings", "EnableTN", 0), 0) << "not a number: the default";
  EXPECT_EQ(store.ReadInt("Workspace", "ApplicationLook", 216), 214);
  // This write rewrites the file. It must keep the comment and leave the other section readable.
  ASSERT_TRUE(store.WriteString("Settings", "Password", "x"));
  std::string bytes;
  // Reads the raw bytes back to look for the comment.
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_NE(bytes.find("; kept comment"), std::string::npos);
  EXPECT_EQ(store.ReadInt("Workspace", "ApplicationLook", 216), 214);
}

TEST(SettingsStoreTest, ConcurrentWritersKeepEveryValue) {
  TestFolder folder;
  constexpr int kThreads = 4;
  constexpr int kValuesEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread has its own SettingsStore on the same file, so no shared object puts the writes
    // in order. The file must still keep every thread's keys.
    threads.emplace_back([&folder, t] {
      SettingsStore store(folder / "Lintaro.conf");
      for (int i = 0; i < kValuesEach; ++i) {
        EXPECT_TRUE(
            store.WriteInt("Settings", "t" + std::to_string(t) + "_" + std::to_string(i), i));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // A fresh store reads the final file. The default -1 marks a missing key, since the written
  // values start at 0.
  SettingsStore store(folder / "Lintaro.conf");
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kValuesEach; ++i) {
      EXPECT_EQ(store.ReadInt("Settings", "t" + std::to_string(t) + "_" + std::to_string(i), -1),
                i);
    }
  }
}

}  // namespace
}  // namespace lintaro
