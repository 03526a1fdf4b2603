#include "web/logic/webrules.h"

#include "base/cp1252.h"

namespace web {
namespace {

// Drops `prefix` from the front of `text` when it is there in any letter case.
void DropPrefix(std::string& text, std::string_view prefix) {
  if (text.size() >= prefix.size() && base::LowerCase(text.substr(0, prefix.size())) == prefix)
    text.erase(0, prefix.size());
}

std::string WithoutTrailingSlash(std::string text) {
  if (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string GetDomain(std::string_view url) {
  std::string rest = base::Trim(url);
  DropPrefix(rest, "https://");
  DropPrefix(rest, "http://");
  DropPrefix(rest, "www.");
  DropPrefix(rest, "rds.");
  size_t slash = rest.find('/');
  if (slash != std::string::npos) rest.erase(slash);
  return rest;
}

NavigationFilter::NavigationFilter(std::string_view startUrl, std::string mode, std::string_view domains)
    : start_(WithoutTrailingSlash(base::LowerCase(startUrl))), mode_(std::move(mode)) {
  if (domains.empty()) return;
  domains_.emplace();
  // A blank line would be "contained" in every domain and open the list to
  // all sites: it is not an entry.
  for (const std::string& line : base::SplitLines(domains))
    if (!line.empty()) domains_->push_back(base::LowerCase(line));
}

bool NavigationFilter::Allows(std::string_view url) const {
  std::string target = WithoutTrailingSlash(base::LowerCase(url));
  if (target == start_) return true;
  if (mode_ == "ONLYTHIS") return false;
  if (mode_ == "ONLYLIST") {
    if (!domains_) return false;
    std::string domain = base::LowerCase(GetDomain(target));
    for (const std::string& entry : *domains_)
      if (domain.find(entry) != std::string::npos) return true;
    return false;
  }
  return true;
}

}  // namespace web
