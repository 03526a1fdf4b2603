// dbf_bench: the same table jobs through our engine and through the Free
// Pascal dBASE dataset (a small program compiled here with fpc and used as a
// black box), timed in the same run; prints the peer/ours ratio per job.
//
// Jobs, on the people-tracker schema (14 character fields, 2 memo fields):
//   append  N records, each under the append lock as the widgets do
//           (ALock, clear, set the fields, Append, Unlock);
//   scan    read every record and every character field;
//   cycles  M times: open the table shared, GO to a record, read it, close.
//   index   build a tag on LNAME over the N records;
//   seek    M seeks of LastK in that tag.
// Memo jobs on the same schema:
//   mappend N records with a text memo (notes) and a 2 KB picture (img);
//   mscan   every record with both memos read;
//   mpack   every tenth record deleted, then Pack (records and memo file).
// Peers: the Free Pascal dBASE dataset on the people table, and GDAL's own
// ogr2ogr on the same schema without its memo fields: append converts a CSV
// file of the N records (written before the clock starts) into a shapefile
// table, scan converts that table back to CSV, every field of every record.
// ogr2ogr has no open-read-close cycle, so the GDAL cycles and the memo jobs
// have no figure. The peers' times include starting their process once per
// job (a few ms).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dbase/dbf4.h"
#include "dbase/memo.h"
#include "dbase/tzlock.h"
#include "dbase/tzndx.h"

namespace {

using namespace dbase;
using Steady = std::chrono::steady_clock;

double Seconds(Steady::time_point since) {
  return std::chrono::duration<double>(Steady::now() - since).count();
}

int Shell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SetText(Engine& e, const char* field, const std::string& value) {
  uint8_t* u = e.FieldAddress(e.FieldNo(field));
  size_t n = std::min<size_t>(value.size(), 100);
  u[0] = static_cast<uint8_t>(n);
  std::memcpy(u + 1, value.data(), n);
}

const std::vector<FieldDef> kPeople = {
    {"cat", 'C', 50, 0},    {"img", 'M', 10, 0},    {"fname", 'C', 20, 0}, {"lname", 'C', 20, 0},
    {"email", 'C', 25, 0},  {"screen", 'C', 25, 0}, {"street", 'C', 25, 0}, {"zip", 'C', 10, 0},
    {"city", 'C', 20, 0},   {"state", 'C', 20, 0},  {"country", 'C', 25, 0}, {"hphone", 'C', 20, 0},
    {"cphone", 'C', 20, 0}, {"wphone", 'C', 20, 0}, {"web", 'C', 100, 0},  {"notes", 'M', 10, 0}};

int64_t ReadRecordChars(Engine& e) {
  int64_t total = 0;
  for (int i = 1; i <= e.FieldCount(); ++i) {
    if (e.FieldType(i) != 'C') continue;
    const uint8_t* u = e.FieldAddress(i);
    int len = u[0];
    while (len > 0 && u[len] == ' ') --len;  // the dataset trims character fields
    total += len;
  }
  return total;
}

struct Times {
  double append = 0, scan = 0, cycles = 0, index = 0, seek = 0;
};

Times RunOurs(Engine& e, const std::string& path, const std::vector<FieldDef>& schema, int records, int cycles,
              int64_t& total) {
  Times t;
  CreateDbf(e, path, schema);
  e.Use(path);
  auto t0 = Steady::now();
  for (int i = 1; i <= records; ++i) {
    if (!e.ALock()) break;
    e.ClearRecord();
    const std::string n = std::to_string(i);
    SetText(e, "CAT", "Friends");
    SetText(e, "FNAME", "First" + n);
    SetText(e, "LNAME", "Last" + n);
    SetText(e, "EMAIL", "person" + n + "@example.org");
    SetText(e, "CITY", "Springfield");
    SetText(e, "WEB", "http://www.example.org/" + n);
    e.Append();
    e.Unlock();
  }
  e.CloseArea();
  t.append = Seconds(t0);
  e.Use(path);
  t0 = Steady::now();
  for (e.GoTop(); !e.dEOF(); e.Skip(1)) total += ReadRecordChars(e);
  t.scan = Seconds(t0);
  const int32_t count = e.RecCount();
  e.CloseArea();
  t0 = Steady::now();
  for (int i = 1; i <= cycles && count > 0; ++i) {
    e.Use(path);
    e.Go(static_cast<int32_t>((int64_t(i) * 7919) % count + 1));
    total += ReadRecordChars(e);
    e.CloseArea();
  }
  t.cycles = Seconds(t0);
  e.Use(path + " EXCLUSIVE");
  t0 = Steady::now();
  MakeIndex(e, "", {{"LNAME", "LNAME", "", false, false}});
  t.index = Seconds(t0);
  e.CloseArea();
  e.Use(path);
  SetIndexTo(e, "");
  t0 = Steady::now();
  for (int i = 1; i <= cycles && count > 0; ++i)
    if (Find(e, "Last" + std::to_string((int64_t(i) * 7919) % count + 1))) ++total;
  t.seek = Seconds(t0);
  e.CloseArea();
  return t;
}

struct MemoTimes {
  double append = 0, scan = 0, pack = 0;
};

MemoTimes RunOursMemo(Engine& e, const std::string& path, int records, int64_t& total) {
  MemoTimes t;
  std::string picture(2048, '\0');
  for (int k = 1; k <= 2048; ++k) picture[size_t(k - 1)] = char((k * 7) & 255);
  CreateDbf(e, path, kPeople);
  e.Use(path);
  const int img = e.FieldNo("IMG"), notes = e.FieldNo("NOTES");
  auto t0 = Steady::now();
  for (int i = 1; i <= records; ++i) {
    if (!e.ALock()) break;
    e.ClearRecord();
    SetText(e, "FNAME", "First" + std::to_string(i));
    int32_t block = 0;
    WriteMemoText(e, block, "Notes for person " + std::to_string(i) + "\r\n" + std::string(200, 'n'));
    std::memcpy(e.FieldAddress(notes), &block, 4);
    block = StoreBlob(e, 0, picture.data(), int64_t(picture.size()));
    std::memcpy(e.FieldAddress(img), &block, 4);
    e.Append();
    e.Unlock();
  }
  e.CloseArea();
  t.append = Seconds(t0);
  e.Use(path);
  t0 = Steady::now();
  std::string text, bytes;
  for (e.GoTop(); !e.dEOF(); e.Skip(1)) {
    int32_t block;
    std::memcpy(&block, e.FieldAddress(notes), 4);
    ReadMemoText(e, block, text);
    std::memcpy(&block, e.FieldAddress(img), 4);
    ReadMemoBytes(e, block, bytes);
    total += int64_t(text.size() + bytes.size());
  }
  t.scan = Seconds(t0);
  e.CloseArea();
  t0 = Steady::now();
  e.Use(path + " EXCLUSIVE");
  const int32_t count = e.RecCount();
  for (int32_t n = 10; n <= count; n += 10) {
    e.Go(n);
    e.DeleteRec();
  }
  e.Pack();
  e.CloseArea();
  t.pack = Seconds(t0);
  return t;
}

void Print(const char* title, int records, int cycles, const Times& ours, const Times& peer) {
  std::printf("%s\n", title);
  std::printf("  job            ours (s)   peer (s)   peer/ours\n");
  std::printf("  append %-7d %9.3f  %9.3f  %9.2f\n", records, ours.append, peer.append, peer.append / ours.append);
  std::printf("  scan           %9.3f  %9.3f  %9.2f\n", ours.scan, peer.scan, peer.scan / ours.scan);
  if (peer.cycles > 0)
    std::printf("  cycles %-7d %9.3f  %9.3f  %9.2f\n", cycles, ours.cycles, peer.cycles, peer.cycles / ours.cycles);
  else
    std::printf("  cycles %-7d %9.3f          -          -\n", cycles, ours.cycles);
  if (peer.index > 0) {
    std::printf("  index          %9.3f  %9.3f  %9.2f\n", ours.index, peer.index, peer.index / ours.index);
    std::printf("  seek %-9d %9.3f  %9.3f  %9.2f\n", cycles, ours.seek, peer.seek, peer.seek / ours.seek);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int cycles = argc > 2 ? std::atoi(argv[2]) : 10000;
  std::string pattern = (std::filesystem::temp_directory_path() / "dbf-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const std::string dir = pattern;
  const std::string peer = dir + "/dbfpeer";
  if (Shell("fpc -O2 -v0 -FU" + dir + " -o" + peer + " " + DBFPEER_SOURCE + " > " + dir + "/fpc.log 2>&1") != 0) {
    std::fprintf(stderr, "fpc failed; see %s/fpc.log\n", dir.c_str());
    return 1;
  }

  SilentGui gui;
  SystemClock clock;
  Engine e(gui, clock, Locale{"MM/dd/yyyy", '/', '.'});
  int64_t total = 0;
  const Times ours = RunOurs(e, dir + "/ours.dbf", kPeople, records, cycles, total);
  std::vector<FieldDef> plain;
  for (const auto& f : kPeople)
    if (f.type != 'M') plain.push_back(f);
  const Times oursPlain = RunOurs(e, dir + "/plain.dbf", plain, records, cycles, total);
  if (e.ErrorCode() != 0) std::fprintf(stderr, "engine error %d\n", e.ErrorCode());

  // The peer.
  const std::string theirs = dir + "/peer.dbf";
  Shell(peer + " create " + theirs + " > /dev/null");
  Times pascal;
  auto t0 = Steady::now();
  Shell(peer + " append " + theirs + " " + std::to_string(records) + " > /dev/null");
  pascal.append = Seconds(t0);
  t0 = Steady::now();
  Shell(peer + " scan " + theirs + " > /dev/null");
  pascal.scan = Seconds(t0);
  t0 = Steady::now();
  Shell(peer + " cycles " + theirs + " " + std::to_string(cycles) + " > /dev/null");
  pascal.cycles = Seconds(t0);
  t0 = Steady::now();
  Shell(peer + " index " + theirs + " > /dev/null");
  pascal.index = Seconds(t0);
  t0 = Steady::now();
  Shell(peer + " seek " + theirs + " " + std::to_string(cycles) + " > /dev/null");
  pascal.seek = Seconds(t0);

  const MemoTimes oursMemo = RunOursMemo(e, dir + "/memo.dbf", records, total);
  if (e.ErrorCode() != 0) std::fprintf(stderr, "engine error %d\n", e.ErrorCode());
  const std::string theirsMemo = dir + "/peermemo.dbf";
  Shell(peer + " create " + theirsMemo + " > /dev/null");
  MemoTimes pascalMemo;
  t0 = Steady::now();
  Shell(peer + " mappend " + theirsMemo + " " + std::to_string(records) + " > /dev/null");
  pascalMemo.append = Seconds(t0);
  t0 = Steady::now();
  Shell(peer + " mscan " + theirsMemo + " > /dev/null");
  pascalMemo.scan = Seconds(t0);
  t0 = Steady::now();
  Shell(peer + " mpack " + theirsMemo + " > /dev/null");
  pascalMemo.pack = Seconds(t0);

  // GDAL: the same records as a CSV file, with their widths beside it, then
  // ogr2ogr into a dBASE table and back out.
  {
    std::FILE* csv = std::fopen((dir + "/plainin.csv").c_str(), "w");
    std::FILE* types = std::fopen((dir + "/plainin.csvt").c_str(), "w");
    if (!csv || !types) return 1;
    std::string header, typeLine;
    for (const auto& f : plain) {
      header += (header.empty() ? "" : ",") + f.name;
      if (!typeLine.empty()) typeLine += ',';
      typeLine += "String(" + std::to_string(f.width) + ")";
    }
    std::fprintf(csv, "%s\n", header.c_str());
    std::fprintf(types, "%s\n", typeLine.c_str());
    for (int i = 1; i <= records; ++i) {
      const std::string n = std::to_string(i);
      for (const auto& f : plain) {
        std::string v = f.name == "cat"     ? "Friends"
                        : f.name == "fname" ? "First" + n
                        : f.name == "lname" ? "Last" + n
                        : f.name == "email" ? "person" + n + "@example.org"
                        : f.name == "city"  ? "Springfield"
                        : f.name == "web"   ? "http://www.example.org/" + n
                                            : "";
        std::fprintf(csv, "%s%s", &f == &plain.front() ? "" : ",", v.c_str());
      }
      std::fputc('\n', csv);
    }
    std::fclose(csv);
    std::fclose(types);
  }
  Times gdal;
  t0 = Steady::now();
  const int gdalAppend = Shell("ogr2ogr -f 'ESRI Shapefile' " + dir + "/plainpeer.dbf " + dir + "/plainin.csv > /dev/null 2>&1");
  gdal.append = Seconds(t0);
  t0 = Steady::now();
  const int gdalScan = Shell("ogr2ogr -f CSV /vsistdout/ " + dir + "/plainpeer.dbf > /dev/null 2>&1");
  gdal.scan = Seconds(t0);
  if (gdalAppend != 0 || gdalScan != 0) std::fprintf(stderr, "ogr2ogr failed (%d, %d)\n", gdalAppend, gdalScan);

  Print("people tracker table (with memo fields) vs the Free Pascal dBASE dataset", records, cycles, ours, pascal);
  Print("plain table (no memo fields) vs GDAL's ogr2ogr", records, cycles, oursPlain, gdal);
  std::printf("memo jobs vs the Free Pascal dBASE dataset\n");
  std::printf("  job            ours (s)   peer (s)   peer/ours\n");
  std::printf("  mappend %-6d %9.3f  %9.3f  %9.2f\n", records, oursMemo.append, pascalMemo.append,
              pascalMemo.append / oursMemo.append);
  std::printf("  mscan          %9.3f  %9.3f  %9.2f\n", oursMemo.scan, pascalMemo.scan, pascalMemo.scan / oursMemo.scan);
  std::printf("  mpack          %9.3f  %9.3f  %9.2f\n", oursMemo.pack, pascalMemo.pack, pascalMemo.pack / oursMemo.pack);
  std::printf("(checksum %lld)\n", static_cast<long long>(total));
  std::filesystem::remove_all(dir);
  return 0;
}
