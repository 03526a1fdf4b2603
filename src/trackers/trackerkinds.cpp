/*
 * Builds the fixed descriptions from which the one tracker window takes its differences. MakeKinds
 * fills a TrackerKind per tracker, with its table columns, edits, copy buttons, required edits,
 * search and node fields, and SetSamples then adds an example text to the edits. Kinds keeps the
 * finished list for the life of the program, and Kind looks up one entry by id. The entries are
 * tied together by plain strings: table column names on one side, control names on the other, so a
 * rename has to be made in each list that uses the name.
 */
#include "trackers/trackerkinds.h"

#include <stdexcept>

namespace trackers {
namespace {

// Pairs each sample with its edit by control name, not by position, so the order of the samples
// doesn't matter. The edits must already be filled in: with an empty list, or a control name that
// matches none, nothing is stored and no error is raised. If a control is given twice, the later
// sample wins.
void SetSamples(TrackerKind& kind, const std::vector<std::pair<std::string, std::string>>& samples) {
  for (const auto& [control, sample] : samples)
    for (EditDef& e : kind.edits)
      if (e.control == control) e.sample = sample;
}

// Each kind is completed before its push_back, because the vector stores a copy and a later change
// to the local variable would not reach it. Members a block doesn't set keep the defaults of
// TrackerKind.
std::vector<TrackerKind> MakeKinds() {
  std::vector<TrackerKind> k;

  TrackerKind people;
  people.id = TrackerId::People;
  people.kind = "people";
  people.className = "Twpeoplefrm";
  people.caption = "People Tracker Widget";
  // Each string reads name, type, width, decimals: "fname, C, 20, 0" is a character column of 20.
  // M columns are memos, whose 10 characters in the record only refer to text or data kept outside
  // it. In each of the kinds cat and img come first and notes last.
  people.dbfFields = {"cat, C, 50, 0",    "img, M, 10, 0",     "fname, C, 20, 0",   "lname, C, 20, 0",
                      "email, C, 25, 0",  "screen, C, 25, 0",  "street, C, 25, 0",  "zip, C, 10, 0",
                      "city, C, 20, 0",   "state, C, 20, 0",   "country, C, 25, 0", "hphone, C, 20, 0",
                      "cphone, C, 20, 0", "wphone, C, 20, 0",  "web, C, 100, 0",    "notes, M, 10, 0"};
  // The first string is the control name and the last the table column it belongs to. The number
  // stays within the width of that C column, here equal to it (edzip 10, zip C 10); a larger one
  // would let in text the column can't hold.
  people.edits = {{"edfirstname", "First Name:", 20, "fname"},     {"edlastname", "Last Name:", 20, "lname"},
                  {"edemail", "Email:", 25, "email"},              {"edscreenname", "Screen Name:", 25, "screen"},
                  {"edstreet", "Street:", 25, "street"},           {"edzip", "Zip:", 10, "zip"},
                  {"edcity", "City:", 20, "city"},                 {"edstate", "State/Province:", 20, "state"},
                  {"edcountry", "Country:", 25, "country"},        {"edhomephone", "Home Phone:", 20, "hphone"},
                  {"edcellphone", "Cell Phone:", 20, "cphone"},    {"edworkphone", "Work Phone:", 20, "wphone"},
                  {"edwebsite", "Web Site:", 100, "web"}};
  // The numbers are tags counting from 0 within each kind, and the last string must be the control
  // name of one of the edits above.
  people.copies = {{0, "Copy the First Name to the Clipboard", "edfirstname"},
                   {1, "Copy the Last Name to the Clipboard", "edlastname"},
                   {2, "Copy the Email Address to the Clipboard", "edemail"}};
  people.required = {"edfirstname", "edlastname"};
  people.requiredMessage = "Please enter at least First name and Last name!";
  // These are column names, unlike required and pictureCaption, which hold control names. The cat,
  // img and notes columns are not in the list.
  people.searchFields = {"fname", "lname", "email", "screen", "street", "zip", "city",
                         "state", "country", "hphone", "cphone", "wphone", "web"};
  // The last name comes first, the reverse of the edits, so with the separator the sample person
  // reads "Montgomery-Whitfield, Anna-Katharina Marie".
  people.nodeFields = {"lname", "fname"};
  people.nodeSeparator = ", ";
  people.pictureCaption = {"edfirstname", "edlastname"};
  people.firstEdit = "edfirstname";
  people.emailEdit = "edemail";
  people.webEdit = "edwebsite";
  SetSamples(people, {{"edfirstname", "Anna-Katharina Marie"},
                      {"edlastname", "Montgomery-Whitfield"},
                      {"edemail", "anna.whitfield@example.de"},
                      {"edscreenname", "anna_whitfield_1987"},
                      {"edstreet", "1234 Maple Avenue, Apt 5B"},
                      {"edzip", "1234567890"},
                      {"edcity", "San Francisco"},
                      {"edstate", "Massachusetts"},
                      {"edcountry", "United States of America"},
                      {"edhomephone", "(555) 010-1234"},
                      {"edcellphone", "+1 555 010 9876"},
                      {"edworkphone", "5550101234"},
                      {"edwebsite", "http://www.example.org/anna"}});
  k.push_back(people);

  TrackerKind notes;
  notes.id = TrackerId::Notes;
  notes.kind = "notes";
  notes.className = "Twnotesfrm";
  notes.caption = "Notes Tracker Widget";
  notes.dbfFields = {"cat, C, 50, 0", "img, M, 10, 0", "name, C, 35, 0", "notes, M, 10, 0"};
  // The number is smaller than the column here: 20 against the 35 of name. Raising it is possible
  // up to 35 without changing the table.
  notes.edits = {{"edname", "Name:", 20, "name"}};
  notes.copies = {{0, "Copy the name to the Clipboard", "edname"}};
  notes.required = {"edname"};
  notes.requiredMessage = "Please enter at least the Name!";
  notes.searchFields = {"name"};
  notes.nodeFields = {"name"};
  notes.pictureCaption = {"edname"};
  // This and the next lines set what only the notes tracker departs from; the node text, the
  // search and the required edit all rest on the single name column.
  notes.addMode = AddMode::Combo;
  notes.closeCaption = "Close";
  notes.hasCategoryLabel = false;
  notes.hasUpdate = true;
  notes.emptyTitle = "- NO TITLE GIVEN -";
  SetSamples(notes, {{"edname", "Ideas for the garden"}});
  k.push_back(notes);

  TrackerKind thing;
  thing.id = TrackerId::Thing;
  thing.kind = "thing";
  thing.className = "Twthingfrm";
  thing.caption = "Thing Tracker Widget";
  thing.dbfFields = {"cat, C, 50, 0", "img, M, 10, 0", "name, C, 35, 0", "idcode, C, 35, 0", "notes, M, 10, 0"};
  thing.edits = {{"edname", "Name:", 35, "name"}, {"edidcode", "ID Code:", 20, "idcode"}};
  thing.copies = {{0, "Copy the name to the Clipboard", "edname"}, {1, "Copy the id code to the Clipboard", "edidcode"}};
  thing.required = {"edname"};
  thing.requiredMessage = "Please enter at least the Name!";
  thing.searchFields = {"name", "idcode"};
  thing.nodeFields = {"name"};
  thing.pictureCaption = {"edname"};
  thing.firstEdit = "edname";
  SetSamples(thing, {{"edname", "Garden hose with brass fitting"}, {"edidcode", "TL-0042-2026-B"}});
  k.push_back(thing);

  TrackerKind when;
  when.id = TrackerId::When;
  when.kind = "when";
  when.className = "Twwhenfrm";
  when.caption = "When Tracker Widget";
  when.dbfFields = {"cat, C, 50, 0",  "img, M, 10, 0",  "date, C, 20, 0",
                    "time, C, 20, 0", "name, C, 20, 0", "notes, M, 10, 0"};
  // The values are positional, so the extra true belongs to the fifth member of EditDef and is
  // given to eddate alone. Inserting a member in the middle of EditDef would shift it.
  when.edits = {{"eddate", "Selected Date:", 20, "date", true},
                {"edtime", "Time:", 20, "time"},
                {"edname", "Name of Item:", 20, "name"}};
  when.copies = {{0, "Copy the selected date to the Clipboard", "eddate"},
                 {1, "Copy the time to the Clipboard", "edtime"}};
  // The name is not required although it is the picture caption below, so a record may be saved
  // with a caption source that is empty.
  when.required = {"eddate", "edtime"};
  when.requiredMessage = "Please enter Date and Time!";
  when.searchFields = {"date", "time", "name"};
  // Nodes are built from the time alone, so two records of one category with the same time look
  // alike in the tree.
  when.nodeFields = {"time"};
  when.pictureCaption = {"edname"};
  when.addMode = AddMode::DateChooser;
  when.firstEdit = "eddate";
  SetSamples(when, {{"eddate", "12/31/2026"}, {"edtime", "11:45 PM"}, {"edname", "Dentist appointment"}});
  k.push_back(when);

  TrackerKind web;
  web.id = TrackerId::Web;
  web.kind = "web";
  web.className = "Twwebfrm";
  web.caption = "Web Tracker Widget";
  web.dbfFields = {"cat, C, 50, 0",      "img, M, 10, 0",      "urlname, C, 25, 0", "url, C, 100, 0",
                   "username, C, 25, 0", "password, C, 25, 0", "notes, M, 10, 0"};
  // As edpassword sets the sixth member, it has to spell out false for the fifth, which eddate of
  // the when tracker uses.
  web.edits = {{"edurlname", "Name for URL:", 20, "urlname"},
               {"edurl", "URL:", 100, "url"},
               {"edusername", "User name:", 25, "username"},
               {"edpassword", "Password:", 25, "password", false, true}};
  web.copies = {{0, "Copy the user name to the Clipboard", "edusername"},
                {1, "Copy the password to the Clipboard", "edpassword"}};
  web.required = {"edurlname", "edurl"};
  web.requiredMessage = "Please enter at least a Name for the URL and the URL itself!";
  web.searchFields = {"urlname", "url", "username", "password"};
  web.nodeFields = {"urlname"};
  web.pictureCaption = {"edurlname"};
  web.firstEdit = "edurlname";
  // Names the control edurl, whose column is url; the people tracker fills the same member with
  // edwebsite, so code using it must go through webEdit and not a fixed control name.
  web.webEdit = "edurl";
  SetSamples(web, {{"edurlname", "Daily news and sport"},
                   {"edurl", "http://www.example.com/news/1"},
                   {"edusername", "reader.name@example.org"},
                   {"edpassword", "correct-horse-battery"}});
  k.push_back(web);
  return k;
}

// The list is built on the first call and not changed afterwards, so references to its elements
// stay valid until the program ends. TTrackerForm relies on this, as it keeps its kind as a
// reference.
const std::vector<TrackerKind>& Kinds() {
  static const std::vector<TrackerKind> kinds = MakeKinds();
  return kinds;
}

}  // namespace

// Returns a reference into the shared list, not a copy. An id without an entry in MakeKinds
// throws, so a new TrackerId needs its block there before it is used.
const TrackerKind& Kind(TrackerId id) {
  for (const TrackerKind& k : Kinds())
    if (k.id == id) return k;
  throw std::logic_error("unknown tracker");
}

// This list is kept by hand, apart from MakeKinds and in the same order. A tracker added only
// there would be missing here, and one added only here would make Kind throw.
const std::vector<TrackerId>& AllTrackers() {
  static const std::vector<TrackerId> all = {TrackerId::People, TrackerId::Notes, TrackerId::Thing, TrackerId::When,
                                             TrackerId::Web};
  return all;
}

}  // namespace trackers
