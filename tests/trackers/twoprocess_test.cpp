// Two engine processes adding records to one tracker table at the same
// time: the append lock makes them take turns, and nothing is lost.
#include <QProcess>
#include <set>

#include "support.h"
#include "trackers/trackertable.h"

namespace trackers::test {
namespace {

TEST(TwoProcesses, AppendingAtOnceLosesNothing) {
  Folder folder;
  const std::string path = folder.File("notes_shared.dbf");
  {
    EngineHost host;
    TrackerTable table(host.engine, Kind(TrackerId::Notes), path);
    TrackerRecord seed;
    seed.category = "Shared";
    seed.fields["name"] = "seed";
    ASSERT_EQ(table.Save(-1, seed), SaveOutcome::Saved);
  }
  constexpr int kEach = 150;
  QProcess a, b;
  a.start(APPENDER_PATH, {QString::fromStdString(path), "A", QString::number(kEach)});
  b.start(APPENDER_PATH, {QString::fromStdString(path), "B", QString::number(kEach)});
  ASSERT_TRUE(a.waitForFinished(120000));
  ASSERT_TRUE(b.waitForFinished(120000));
  EXPECT_EQ(a.readAllStandardOutput().trimmed(), "0");
  EXPECT_EQ(b.readAllStandardOutput().trimmed(), "0");

  std::vector<PeerRecord> peer = ReadWithPeer(path);
  ASSERT_EQ(peer.size(), size_t(1 + 2 * kEach));
  std::set<std::string> names;
  for (const PeerRecord& r : peer) {
    names.insert(r.Text("name"));
    if (r.Text("name") != "seed") {
      EXPECT_EQ(r.Text("notes"), "note of " + r.Text("name") + "\r\n");
    }
  }
  EXPECT_EQ(names.size(), size_t(1 + 2 * kEach));
}

}  // namespace
}  // namespace trackers::test
