// Members extracted only to be shown: a private folder of the run, the
// book's own bytes, nothing left behind, and never the reader's file touched.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/streams.h"
#include "book/bookarchive.h"
#include "support/bookbuilder.h"
#include "ui/showonly.h"

namespace fs = std::filesystem;
using testsupport::BookBuilder;
using testsupport::TempDir;

namespace {

struct Book {
  TempDir dir;
  book::BookArchive archive;
  Book() {
    BookBuilder b;
    b.Add("clip.avi", "BOOK VIDEO").Add("pic.jpg", "BOOK PICTURE");
    b.Build(dir.File("book.zip"), "pw");
    archive = book::BookArchive(dir.File("book.zip"), "pw");
  }
};

std::string Read(const std::string& path) {
  std::string bytes;
  base::ReadWholeFile(path, bytes);
  return bytes;
}

}  // namespace

TEST(ShownFile, WritesTheBooksBytesIntoThePrivateFolderAndRemovesThemAfterwards) {
  Book b;
  std::string path, folder;
  {
    ui::ShownFile shown(b.archive, "clip.avi");
    ASSERT_TRUE(shown.Ok());
    path = shown.Path();
    folder = fs::path(path).parent_path().string();
    EXPECT_EQ(fs::path(path).filename(), "clip.avi");  // players go by the extension
    EXPECT_EQ(fs::path(folder).parent_path().string(), ui::ShowOnlyFolder());
    EXPECT_EQ(Read(path), "BOOK VIDEO");
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(ui::ShowOnlyFolder()));  // the run's folder stays for the next one
}

TEST(ShownFile, TwoOfTheSameNameEachGetTheirOwnFile) {
  Book b;
  ui::ShownFile first(b.archive, "pic.jpg");
  std::string firstPath = first.Path();
  {
    ui::ShownFile second(b.archive, "pic.jpg");
    ASSERT_TRUE(second.Ok());
    EXPECT_NE(second.Path(), firstPath);
  }
  EXPECT_EQ(Read(firstPath), "BOOK PICTURE");  // the inner one removed only its own
}

TEST(ShownFile, MissingOrEscapingNamesGiveNothingAndLeaveNothing) {
  Book b;
  for (const char* name : {"none.avi", "", "..", "a/../../clip.avi"}) {
    ui::ShownFile shown(b.archive, name);
    EXPECT_FALSE(shown.Ok()) << name;
    EXPECT_EQ(shown.Path(), "") << name;
  }
  EXPECT_TRUE(fs::is_empty(ui::ShowOnlyFolder()));
}
