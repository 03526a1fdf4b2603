// What every window that only shows a document gives its view: string tags,
// the viewer's RVF options, and the link rule.
//
// Link rule: the clicked jump's item tag, lower-cased, holding "http:" or
// "https:" is opened as written through the shell; any other tag is ignored.
#pragma once

#include <string>

namespace textview {

class TRichText;

bool IsWebLink(const std::string& tag);
// The link handling of a document window (its rvJump); true when the tag
// went to the shell.
bool OpenJump(TRichText& view, int jumpId);

void SetupDocumentView(TRichText& view);

}  // namespace textview
