// LOCATE, CONTINUE, the multi-field search and raw field access.
#include "support.h"

namespace dbase::test {
namespace {

struct Locate : EngineFixture {
  void SetUp() override {
    engine.SetDispatchErrors(false);
    WriteFile(dir.File("p.dbf"),
              BuildTable(0x03, {{"NAME", 'C', 10, 0}, {"CITY", 'C', 10, 0}, {"BORN", 'D', 8, 0}, {"AGE", 'N', 3, 0}},
                         {"Anna      Berlin    19800101 40", "Bert      PARIS     19900202  7",
                          "Anja      Rome      20000303 40", "Carl      Paris     19800101 12"}));
    ASSERT_TRUE(engine.Use(dir.File("p.dbf") + " EXCLUSIVE"));
  }
};

TEST_F(Locate, PrefixExactAndContained) {
  int f = engine.Locate("name");
  ASSERT_EQ(f, 1);
  // The search text is set through LocateField; a prefix of two letters.
  EXPECT_TRUE(engine.LocateField("NAME", "An", false, false));
  EXPECT_EQ(engine.RecNo(), 1);
  engine.Continue();
  EXPECT_EQ(engine.RecNo(), 3);
  engine.Continue();
  EXPECT_TRUE(engine.dEOF());
  engine.Continue();
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 220 (Invalid parameter)\r\nCall to CONTINUE not preceeded by call to LOCATE. [Continue]");
  // EXACT compares the whole stored text, trailing blanks included.
  EXPECT_FALSE(engine.LocateField("NAME", "Anna", false, true));
  EXPECT_TRUE(engine.LocateField("NAME", "Anna      ", false, true));
  EXPECT_TRUE(engine.LocateField("CITY", "paris", true, false));
  EXPECT_EQ(engine.RecNo(), 2);
  EXPECT_FALSE(engine.LocateField("CITY", "paris", false, false));
}

TEST_F(Locate, ContainedNoCaseThroughTheCommand) {
  engine.SetLocateText("ari");
  ASSERT_EQ(engine.Locate("city nocase contained"), 2);
  engine.LocateScan(1, 2);
  EXPECT_EQ(engine.RecNo(), 2);
  engine.Continue();
  EXPECT_EQ(engine.RecNo(), 4);
  EXPECT_EQ(engine.Locate(""), 0);
  EXPECT_EQ(engine.ErrorCode(), 220);
  EXPECT_EQ(engine.Locate("nofield"), 0);
  EXPECT_EQ(engine.LastErrorText(),
            "Error # 220 (Invalid parameter)\r\nUnrecognized field name [Locate/Count/Sum(NOFIELD)]");
}

TEST_F(Locate, TypedValuesAndFieldLists) {
  EXPECT_TRUE(engine.LocateField("AGE", "7", false, true));
  EXPECT_EQ(engine.RecNo(), 2);
  EXPECT_TRUE(engine.LocateField("BORN", "01/01/1980", false, true));
  EXPECT_EQ(engine.RecNo(), 1);
  engine.Continue();
  EXPECT_EQ(engine.RecNo(), 4);
  // The first name that finds a record ends the search.
  engine.Go(2);
  EXPECT_TRUE(engine.LocateFields("NAME;CITY", {"Carl", "Rome"}, false, true, false));
  EXPECT_EQ(engine.RecNo(), 4);
  EXPECT_TRUE(engine.LocateFields("NAME;CITY", {"Zed", "Rome"}, false, true, false));
  EXPECT_EQ(engine.RecNo(), 3);
  engine.Go(2);
  EXPECT_FALSE(engine.LocateFields("NAME;CITY", {"Zed", "Oslo"}, false, true, false));
  EXPECT_EQ(engine.RecNo(), 2);  // back where it was
  EXPECT_TRUE(engine.LocateFields("NAME", {"Carl"}, false, false, false));
  EXPECT_EQ(engine.RecNo(), 2);  // found, but not staying
}

TEST_F(Locate, SkipsHiddenRecordsOnlyThroughLocateField) {
  engine.Go(1);
  engine.DeleteRec();
  engine.SetIgnoreDel(true);
  EXPECT_TRUE(engine.LocateField("NAME", "An", false, false));
  EXPECT_EQ(engine.RecNo(), 3);
}

TEST_F(Locate, PeekAndPoke) {
  EXPECT_EQ(engine.Peek(0, 1), " ");
  EXPECT_EQ(engine.Peek(2, 2), "PARIS     ");
  EXPECT_EQ(engine.Peek(1, 5), "");
  EXPECT_EQ(engine.Peek(9, 1), "");
  engine.Poke("ABCDEFGHIJKL", 1, 2);
  EXPECT_EQ(engine.Peek(1, 2), "ABCDEFGHIJ");
  EXPECT_EQ(engine.Peek(2, 2), "PARIS     ");  // the next field is untouched
  engine.Poke("*", 0, 3);
  EXPECT_EQ(engine.Peek(0, 3), "*");
  engine.CloseArea();
  ASSERT_TRUE(engine.Use(dir.File("p.dbf")));
  engine.Poke("x", 1, 1);
  EXPECT_EQ(engine.ErrorCode(), 1200);
  EXPECT_EQ(engine.LastErrorText(), "Error # 1200 (Record not locked)\r\nRecord not locked [Poke(x,1,1)]");
  engine.Go(1);
  ASSERT_TRUE(engine.RLock());
  engine.Poke("Zora", 1, 1);
  EXPECT_EQ(engine.Peek(1, 1), "Zora      ");
}

}  // namespace
}  // namespace dbase::test
