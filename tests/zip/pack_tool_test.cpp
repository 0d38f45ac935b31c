// brevix-pack run as a program: round trip, exit statuses, messages, and no
// output left behind by a failed run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/zip/zip_test_data.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory of its own. Every input, package, output and captured stream
// lives there, and TearDown removes it all, so no test sees another's files.
class ZipPackTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "zippackXXXXXX").string();
    // mkdtemp fills in the XXXXXX of tmpl's buffer in place, which is why the buffer must be
    // writable. A null result means no directory was made, and the test stops here.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string path(const char* name) const { return (dir / name).string(); }

  // Runs the tool with the given arguments; returns its exit status and
  // keeps what it wrote to standard error.
  int run(const std::string& args) {
    // Each path is wrapped in single quotes so the shell passes it as one word. Stdout and stderr
    // go to files in the test directory, and both files are overwritten on every run.
    std::string cmd = std::string("'") + BREVIX_PACK_EXE + "' " + args + " >'" + path("stdout") +
                      "' 2>'" + path("stderr") + "'";
    int status = std::system(cmd.c_str());
    stderr_text = read_text(path("stderr"));
    // A tool killed by a signal yields -1, which no real exit status from 0 to 255 can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string read_text(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    // Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }

  static void write_bytes(const std::string& p, const std::vector<uint8_t>& bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  }

  // Gives a path quoted the same way run quotes its own paths.
  std::string q(const char* name) const { return "'" + path(name) + "'"; }

  fs::path dir;
  std::string stderr_text;
};

TEST_F(ZipPackTool, PackAndUnpackGiveBackTheInput) {
  // 200000 bytes of text followed by 70000 random bytes: the text must save enough for the whole
  // package to come out smaller than the input.
  std::vector<uint8_t> data = make_data(DataKind::Text, 200000, 1);
  std::vector<uint8_t> noise = make_data(DataKind::Incompressible, 70000, 2);
  data.insert(data.end(), noise.begin(), noise.end());
  write_bytes(path("input"), data);

  ASSERT_EQ(run("pack " + q("input") + " " + q("pkg")), 0) << stderr_text;
  EXPECT_LT(fs::file_size(path("pkg")), data.size());
  ASSERT_EQ(run("unpack " + q("pkg") + " " + q("output")), 0) << stderr_text;
  EXPECT_EQ(read_text(path("output")), read_text(path("input")));
  // stderr_text holds only the latest run, so this checks the unpack step.
  EXPECT_EQ(stderr_text, "");
  // Neither .part name may be left behind after a successful pack or unpack.
  EXPECT_FALSE(fs::exists(path("pkg.part")));
  EXPECT_FALSE(fs::exists(path("output.part")));
}

TEST_F(ZipPackTool, WrongArgumentsPrintUsage) {
  // The cases are no arguments, too few operands, too many operands and an unknown command. Each
  // must exit with status 2 and print the usage line.
  const char* cases[] = {"", "pack", "pack a", "unpack a b c", "squash a b"};
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    EXPECT_EQ(run(args), 2);
    EXPECT_NE(stderr_text.find("usage: brevix-pack"), std::string::npos);
  }
}

TEST_F(ZipPackTool, MissingInputFailsWithOneLine) {
  EXPECT_EQ(run("pack " + q("missing") + " " + q("pkg")), 1);
  EXPECT_NE(stderr_text.find("cannot open input"), std::string::npos) << stderr_text;
  EXPECT_FALSE(fs::exists(path("pkg")));

  EXPECT_EQ(run("unpack " + q("missing") + " " + q("output")), 1);
  EXPECT_NE(stderr_text.find("cannot open package"), std::string::npos) << stderr_text;
  // Only the unpack run's stderr is counted here: its message must be exactly one line.
  EXPECT_EQ(std::count(stderr_text.begin(), stderr_text.end(), '\n'), 1);
  EXPECT_FALSE(fs::exists(path("output")));
  EXPECT_FALSE(fs::exists(path("output.part")));
}

TEST_F(ZipPackTool, DamagedPackageLeavesNoOutput) {
  write_bytes(path("input"), make_data(DataKind::Text, 150000, 3));
  ASSERT_EQ(run("pack " + q("input") + " " + q("pkg")), 0) << stderr_text;
  std::string package = read_text(path("pkg"));

  // Cut in the second block, and a flipped first stream bit.
  std::string cut = package.substr(0, package.size() - 100);
  std::string flipped = package;
  flipped[4] = static_cast<char>(flipped[4] | 0x80);
  const std::string* cases[] = {&cut, &flipped};
  for (const std::string* damaged : cases) {
    // Each char of the damaged string becomes one byte of the vector.
    write_bytes(path("bad"), {damaged->begin(), damaged->end()});
    EXPECT_EQ(run("unpack " + q("bad") + " " + q("output")), 1);
    EXPECT_NE(stderr_text.find("is damaged"), std::string::npos) << stderr_text;
    EXPECT_FALSE(fs::exists(path("output")));
    EXPECT_FALSE(fs::exists(path("output.part")));
  }

  // An existing output is left as it was when the new one fails.
  write_bytes(path("output"), {'o', 'l', 'd'});
  // bad still holds the last case, the flipped package, so this unpack fails the same way.
  EXPECT_EQ(run("unpack " + q("bad") + " " + q("output")), 1);
  EXPECT_EQ(read_text(path("output")), "old");
}

TEST_F(ZipPackTool, UnwritableTargetFails) {
  write_bytes(path("input"), {1, 2, 3});
  // The folder none does not exist in the fresh directory, so the package cannot be created.
  EXPECT_EQ(run("pack " + q("input") + " " + q("none/pkg")), 1);
  EXPECT_NE(stderr_text.find("cannot create"), std::string::npos) << stderr_text;
}

}  // namespace
