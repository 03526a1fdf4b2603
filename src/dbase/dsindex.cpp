// The dataset's way into the multi-tag index: the hooks every new
// TTzFileDataSet starts with, so that an IndexList, Find, FindExact and the
// order selection work on the table's real tags without extra code.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dbase/dbf4.h"
#include "dbase/engine.h"
#include "dbase/tzndx.h"
#include "dbase/tzutils.h"
#include "dbase/utzfds.h"

namespace dbase {
namespace {

std::vector<TagDefinition> TagDefinitionsOf(const std::vector<std::string>& indexList) {
  std::vector<TagDefinition> tags;
  for (size_t i = 0; i + 1 < indexList.size(); i += 2) {
    // NAME,DESCENDING,UNIQUE,KEY: the key expression may itself hold commas.
    std::vector<std::string> parts;
    std::string part;
    for (char c : indexList[i]) {
      if (c == ',' && parts.size() < 3) {
        parts.push_back(part);
        part.clear();
      } else {
        part += c;
      }
    }
    parts.push_back(part);
    if (parts.size() < 4) continue;
    TagDefinition def;
    def.name = Trim(parts[0]).substr(0, 10);
    def.descending = UpperCaseText(Trim(parts[1])) == "T";
    def.unique = UpperCaseText(Trim(parts[2])) == "T";
    def.keyExpr = Trim(parts[3]);
    def.forExpr = Trim(indexList[i + 1]);
    if (def.name.empty() || def.keyExpr.empty()) continue;
    tags.push_back(std::move(def));
  }
  return tags;
}

}  // namespace

IndexHooks DefaultIndexHooks() {
  IndexHooks hooks;
  hooks.setIndexTo = [](Engine& engine, const std::string& indexFile) { return SetIndexTo(engine, indexFile); };
  hooks.makeIndex = [](Engine& engine, const std::string& indexFile, const std::vector<std::string>& indexList,
                       TTzProgress100* progress) {
    // The window steps once per hundred keys; the builder spreads a given
    // number of steps over each tag's records.
    const std::vector<TagDefinition> tags = TagDefinitionsOf(indexList);
    BuildProgress steps;
    if (progress && !tags.empty() && engine.Area()) {
      steps.steps = std::max(1, int(engine.Area()->table.recordCount / 100));
      steps.step = [progress] { progress->Step(); };
    }
    return MakeIndex(engine, indexFile, tags, steps.step ? &steps : nullptr);
  };
  hooks.readTagList = [](Engine& engine, const std::string& indexFile) { return ListTags(engine, indexFile); };
  hooks.seek = [](Engine& engine, const std::string& key, bool exact) {
    return exact ? FindExact(engine, key) : Find(engine, key);
  };
  hooks.orderActive = [](Engine& engine) { return CurrentOrder(engine) > 0; };
  hooks.setOrder = [](Engine& engine, const std::string& tagName) { return SetOrderToTag(engine, tagName); };
  hooks.orderName = [](Engine& engine) {
    const int n = CurrentOrder(engine);
    return n > 0 ? TagName(engine, n) : std::string();
  };
  return hooks;
}

}  // namespace dbase
