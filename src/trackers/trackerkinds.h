// The five trackers are one design; what differs between them is data, kept
// here as one table per tracker: the table's schema, the edits and the fields
// they map to, the copy buttons, the fields a save needs, the search order,
// the text of a record's tree node, how Add New asks for the category, and
// the few extra buttons.
#pragma once

#include <string>
#include <vector>

namespace trackers {

enum class TrackerId { People, Notes, Thing, When, Web };

// How Add New sets the category.
enum class AddMode {
  Chooser,      // the category chooser over this tracker's categories
  DateChooser,  // the chooser in date mode; the date is also the first edit
  Combo,        // no chooser: the category combo is emptied and focused
};

struct EditDef {
  std::string control;  // edfirstname ...
  std::string label;    // "First Name:"
  int maxLength = 0;
  std::string field;    // fname ...
  bool readOnly = false;
  bool masked = false;  // shown as bullets; the text is kept as typed
  // A typical value, which the window is laid out to show whole: a date, a
  // name of 30 characters (or of the edit's length when that is less), a
  // number of 10 digits, an address as long as the field takes.
  std::string sample{};
};

struct CopyDef {
  int tag = 0;
  std::string hint;
  std::string edit;  // the control whose text is copied
};

struct TrackerKind {
  TrackerId id;
  std::string kind;     // people, notes, thing, when, web
  std::string className;
  std::string caption;
  std::vector<std::string> dbfFields;  // "name, type, width, decimals"
  std::vector<EditDef> edits;
  std::vector<CopyDef> copies;
  std::vector<std::string> required;  // edit controls that must not be empty
  std::string requiredMessage;
  std::vector<std::string> searchFields;  // then the notes memo
  // The record node shows these fields (trailing blanks removed) joined
  // by `nodeSeparator`.
  std::vector<std::string> nodeFields;
  std::string nodeSeparator;
  // The picture view's caption: these edits joined by a blank.
  std::vector<std::string> pictureCaption;
  AddMode addMode = AddMode::Chooser;
  std::string firstEdit;  // focused after Add New
  std::string closeCaption = "Hide";
  bool hasCategoryLabel = true;
  std::string emailEdit;  // "Send an Email" button's edit, "" for none
  std::string webEdit;    // "Open the Web Site" button's edit, "" for none
  bool hasUpdate = false; // the notes tracker's Update of a record's category
  std::string emptyTitle; // shown when the title is empty
};

// A typical category, which the category label and combo show whole.
constexpr const char* kSampleCategory = "Alexandra Montgomery-Whitfield";

const TrackerKind& Kind(TrackerId id);
const std::vector<TrackerId>& AllTrackers();

}  // namespace trackers
