// The sample book's documents, built through the document model so that our
// own RVF writer writes them: styles, a numbered list, a table with merged
// cells, a picture and links. The view's tests and benchmark build the same
// content.
#pragma once

#include <string>

#include "rvf/RichText.h"

namespace sample {

// A small JPEG (a landscape in two colours with a sun), `w` x `h`.
std::string SampleJpeg(int w, int h);

// Replaces the control's document and style sheet by the sample document.
// `copies` repeats the body (the benchmark's large documents).
void BuildSampleDocument(rvf::TCustomRichText& rich, int copies = 1);

// A short caption document for the picture-with-text window.
void BuildCaptionDocument(rvf::TCustomRichText& rich);

// The notes of the guided browser's tour.
void BuildGuideNotes(rvf::TCustomRichText& rich);

// The document as RVF bytes (binary, with its style sheet and layout).
std::string SaveRVF(rvf::TCustomRichText& rich);

}  // namespace sample
