// Record and file locks within one process (two areas on one table hold two
// open files, as two processes do) and between processes.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "dbase/tzlock.h"
#include "support.h"

namespace dbase::test {
namespace {

// Checks which locks are granted, what one area sees of another's writes, and what reaches the
// disk. Lock calls work on the selected area, and RLock on its current record, so Select and Go
// must come first. ALock guards appending and RLock a single record; one area holds only one kind
// at a time, while different areas may hold different kinds. The process tests fork children that
// open the table with their own engines and report through their exit status.
struct Locking : EngineFixture {
  void SetUp() override {
    engine.SetDispatchErrors(false);
    // A 99-character field plus the deletion mark makes records of 100 bytes.
    std::vector<std::string> rows(5, "x");
    WriteFile(dir.File("t.dbf"), BuildTable(0x03, {{"A", 'C', 99, 0}}, rows));
  }
};

TEST_F(Locking, StatesExcludeEachOther) {
  ASSERT_TRUE(engine.Use(dir.File("t.dbf")));
  ASSERT_TRUE(engine.ALock());
  EXPECT_TRUE(engine.ALock());
  EXPECT_FALSE(engine.RLock());
  engine.Unlock();
  ASSERT_TRUE(engine.RLock());
  // Locking a record again succeeds but adds no second entry to the list.
  EXPECT_TRUE(engine.RLock());
  EXPECT_EQ(engine.Area()->locked.size(), 1u);
  EXPECT_FALSE(engine.ALock());
  EXPECT_FALSE(engine.UnlockRec(5));
  EXPECT_EQ(engine.ErrorCode(), 220);
  EXPECT_TRUE(gui.halts.empty());
  // Record locks add up: moving to record 3 and locking it keeps the lock on record 1.
  engine.Go(3);
  ASSERT_TRUE(engine.RLock());
  EXPECT_TRUE(engine.IsLocked(1));
  EXPECT_TRUE(engine.IsLocked(3));
  EXPECT_TRUE(engine.UnlockRec(-1));  // the oldest: record 1
  EXPECT_FALSE(engine.IsLocked(1));
  EXPECT_TRUE(engine.UnlockRec(3));
  // Releasing the last record lock puts the area back into the unlocked state.
  EXPECT_EQ(engine.Area()->lockState, LockState::kNone);
  EXPECT_FALSE(engine.UnlockRec(0));
}

TEST_F(Locking, RangesFromTheLockBase) {
  ASSERT_TRUE(engine.Use(dir.File("t.dbf")));
  const Table& t = engine.Area()->table;
  // 32 bytes of file header, 32 for the one field and 1 terminator.
  EXPECT_EQ(t.headerLength, 65);
  EXPECT_EQ(t.recordLength, 100);
  EXPECT_EQ(engine.RecordLockOffset(t, 1), 0x40000000 + 65);
  // The offset is base + header length + (record - 1) * record length, here 65 + 2 * 100 = 265.
  EXPECT_EQ(engine.RecordLockOffset(t, 3), 0x40000000 + 265);
  // Offsets stay exact for record numbers far past 32 bits of bytes.
  EXPECT_EQ(engine.RecordLockOffset(t, 2000000000), 0x40000000 + 65 + int64_t(1999999999) * 100);
}

TEST_F(Locking, TwoAreasOnOneTableSeeEachOthersLocks) {
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " ALIAS ONE"));
  engine.Select(2);
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " ALIAS TWO"));
  engine.Select(1);
  engine.Go(2);
  ASSERT_TRUE(engine.RLock());
  engine.Select(2);
  engine.Go(2);
  EXPECT_FALSE(engine.RLock());
  engine.Go(3);
  EXPECT_TRUE(engine.RLock());
  engine.Unlock();
  // Granted although area 1 still holds record 2: append and record locks of different areas do
  // not collide.
  EXPECT_TRUE(engine.ALock());
  engine.Select(1);
  // Area 1 gives up its own record lock first, so the refusal that follows can only come from area
  // 2's append lock.
  engine.Unlock();
  EXPECT_FALSE(engine.ALock());
  // Pack needs the table alone.
  engine.Go(1);
  ASSERT_TRUE(engine.RLock());
  engine.DeleteRec();
  engine.Unlock();
  // Area 2 still has the table open, so the exclusive reopen fails with error 32 and the area
  // stays shared.
  EXPECT_FALSE(engine.Pack());
  EXPECT_EQ(engine.ErrorCode(), 32);
  EXPECT_FALSE(engine.Area()->exclusive);
  engine.Go(2);  // the area still works after the refused reopen
  EXPECT_EQ(engine.ErrorCode(), 0);
  engine.Select(2);
  engine.CloseArea();
  engine.Select(1);
  EXPECT_TRUE(engine.Pack());
  EXPECT_EQ(engine.RecCount(), 4);
}

TEST_F(Locking, ExclusiveAreaRecordsLocksOnly) {
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " EXCLUSIVE"));
  EXPECT_TRUE(engine.ALock());
  engine.Unlock();
  EXPECT_TRUE(engine.RLock());
  // Nobody else can open it meanwhile.
  engine.Select(2);
  EXPECT_FALSE(engine.Use(dir.File("t.dbf") + " ALIAS OTHER"));
  EXPECT_EQ(engine.ErrorCode(), 32);
}

TEST_F(Locking, SharedAreaSeesAnotherAreasAppends) {
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " ALIAS ONE"));
  engine.Select(2);
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " ALIAS TWO"));
  ASSERT_TRUE(engine.ALock());
  engine.ClearRecord();
  engine.Append();
  engine.Append();
  engine.Unlock();
  engine.Select(1);
  // Area 1 opened the table with five records, yet it counts the two new ones without reopening.
  EXPECT_EQ(engine.RecCount(), 7);
  engine.Go(7);
  EXPECT_EQ(engine.ErrorCode(), 0);
}

TEST_F(Locking, LockedReadsComeFromTheFileNotTheReadAhead) {
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " ALIAS ONE"));
  engine.Skip(1);  // a walk fills the read-ahead
  engine.Select(2);
  // The change is made after area 1's walk, so whatever area 1 read ahead of record 3 is now out
  // of date.
  ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " ALIAS TWO"));
  engine.Go(3);
  ASSERT_TRUE(engine.RLock());
  SetUserText(engine.FieldAddress(1), "changed", 99);
  engine.Replace();
  engine.Unlock();
  engine.Select(1);
  engine.Skip(1);
  ASSERT_EQ(engine.RecNo(), 3);
  ASSERT_TRUE(engine.RLock());
  engine.Skip(0);  // re-read under the lock
  EXPECT_EQ(UserText(engine.FieldAddress(1)).substr(0, 7), "changed");
  engine.Unlock();
  // The new text must also survive the unlock: going back to the record may not bring up the old
  // copy.
  engine.Go(3);
  EXPECT_EQ(UserText(engine.FieldAddress(1)).substr(0, 7), "changed");
}

// Runs `body` in a child process; returns its exit status.
template <typename F>
pid_t Spawn(F body) {
  // The child leaves through _exit, so it neither returns into the test runner nor runs its exit
  // handlers. An exception from the body ends as status 1.
  pid_t pid = ::fork();
  if (pid == 0) {
    int rc = 1;
    try {
      rc = body();
    } catch (...) {
    }
    ::_exit(rc);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, which no exit status can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Locking, AnotherProcessIsLockedOut) {
  ASSERT_TRUE(engine.Use(dir.File("t.dbf")));
  engine.Go(2);
  ASSERT_TRUE(engine.RLock());
  const std::string path = dir.File("t.dbf");
  // Each check has its own exit code, so a failure tells which step went wrong. The parent holds
  // record 2 throughout: the child may lock record 1 or the append lock, but may not pack.
  pid_t child = Spawn([&] {
    SilentGui g;
    FixedClock c{CivilTime{2026, 1, 15}};
    Engine other(g, c, Locale{});
    other.SetDispatchErrors(false);
    if (!other.Use(path)) return 10;
    other.Go(2);
    if (other.RLock()) return 11;
    other.Go(1);
    if (!other.RLock()) return 12;
    other.Unlock();
    if (!other.ALock()) return 13;
    other.Unlock();
    if (other.Pack()) return 14;
    return 0;
  });
  EXPECT_EQ(Wait(child), 0);
}

TEST_F(Locking, TwoWritersLoseAndDuplicateNothing) {
  const std::string path = dir.File("shared.dbf");
  ASSERT_TRUE(CreateDbf(engine, path, {{"WRITER", 'N', 1, 0}, {"SEQ", 'N', 6, 0}, {"DONE", 'L', 1, 0}}));
  constexpr int kPerWriter = 5000;
  auto writer = [&](int id) {
    // The id is captured by value because the outer call has returned by the time the child runs
    // this; the path outlives both.
    return [&, id] {
      SilentGui g;
      FixedClock c{CivilTime{2026, 1, 15}};
      Engine e(g, c, Locale{});
      e.SetDispatchErrors(false);
      if (!e.Use(path)) return 20;
      for (int i = 0; i < kPerWriter; ++i) {
        while (!e.ALock()) sched_yield();
        e.ClearRecord();
        SetUserValue<int32_t>(e.FieldAddress(1), id);
        SetUserValue<int32_t>(e.FieldAddress(2), i);
        e.Append();
        if (e.ErrorCode() != 0) return 21;
        // The append lock must go before the record lock can be taken. Append leaves the pointer
        // on the new record, so RLock and Replace work on the row just written.
        e.Unlock();
        while (!e.RLock()) sched_yield();
        e.FieldAddress(3)[0] = 1;
        e.Replace();
        if (e.ErrorCode() != 0) return 22;
        e.Unlock();
      }
      e.CloseArea();
      return e.ErrorCode() == 0 ? 0 : 23;
    };
  };
  // Both children are started before either is waited for, so that they compete for the locks.
  pid_t a = Spawn(writer(1));
  pid_t b = Spawn(writer(2));
  ASSERT_EQ(Wait(a), 0);
  ASSERT_EQ(Wait(b), 0);

  ASSERT_TRUE(engine.Use(path + " EXCLUSIVE"));
  ASSERT_EQ(engine.RecCount(), 2 * kPerWriter);  // the header count, not the file size
  std::map<int, std::vector<int>> seen;
  for (engine.GoTop(); !engine.dEOF(); engine.Skip(1)) {
    ASSERT_EQ(engine.Peek(0, engine.RecNo()), " ");
    // A missing flag would mean that a Replace landed on the other writer's record.
    ASSERT_EQ(engine.FieldAddress(3)[0], 1) << engine.RecNo();
    seen[UserValue<int32_t>(engine.FieldAddress(1))].push_back(UserValue<int32_t>(engine.FieldAddress(2)));
  }
  ASSERT_EQ(seen.size(), 2u);
  for (auto& [id, seqs] : seen) {
    ASSERT_EQ(seqs.size(), size_t(kPerWriter)) << id;
    for (int i = 0; i < kPerWriter; ++i) ASSERT_EQ(seqs[size_t(i)], i) << id;  // in order, once each
  }
  engine.CloseArea();
  std::string bytes = ReadFile(path);
  // The header is 129 bytes and a record 1 + 1 + 6 + 1 = 9, so 10000 records and the end mark make
  // 90130 bytes.
  EXPECT_EQ(bytes.size(), size_t(32 + 3 * 32 + 1) + 2 * kPerWriter * 9 + 1);
  EXPECT_EQ(bytes.back(), '\x1A');
}

}  // namespace
}  // namespace dbase::test

namespace dbase::test {
namespace {

// A closing area that cannot get the append lock from an appending area
// leaves the header count and end mark alone; with the lock it writes them.
TEST_F(Locking, CloseWithoutTheAppendLockWritesNoHeader) {
  // The closing area waits only briefly for the lock, which keeps the refused case short.
  engine.settings.closeLockWaitMs = 20;
  for (bool otherAppending : {true, false}) {
    SCOPED_TRACE(otherAppending ? "lock held elsewhere" : "lock free");
    ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " ALIAS ONE"));
    ASSERT_TRUE(engine.ALock());
    SetUserText(engine.FieldAddress(1), "appended", 99);
    engine.Append();
    engine.Unlock();
    ASSERT_EQ(engine.ErrorCode(), 0);
    engine.Select(2);
    ASSERT_TRUE(engine.Use(dir.File("t.dbf") + " ALIAS TWO"));
    if (otherAppending) {
      ASSERT_TRUE(engine.ALock());
    }
    // Taken after the append but before the close, so any difference comes from CloseArea alone.
    const std::string before = ReadFile(dir.File("t.dbf"));
    engine.Select(1);
    engine.CloseArea();
    const std::string after = ReadFile(dir.File("t.dbf"));
    if (otherAppending) {
      EXPECT_TRUE(after == before) << "the closing area wrote while another held the append lock";
    } else {
      EXPECT_EQ(after.size(), before.size() + 1);  // the end mark
      EXPECT_EQ(after.back(), '\x1A');
    }
    engine.Select(2);
    // Area 2 must let go of the append lock, or the next round's ALock in area 1 would fail.
    engine.Unlock();
    engine.CloseArea();
    engine.Select(1);
  }
}

}  // namespace
}  // namespace dbase::test
