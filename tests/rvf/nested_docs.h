// Documents nested as deep as a test asks, saved by the writer in binary
// form (hexadecimal would double their size at every level): tables, each
// in the only cell of the table around it, or footnotes, each in the text of
// the footnote around it. The innermost document holds the text
// "innermost"; a paragraph "after" follows the outermost item.
#pragma once

#include <string>

namespace rvftest {

std::string NestedTablesRVF(int depth);
std::string NestedNotesRVF(int depth);

}  // namespace rvftest
