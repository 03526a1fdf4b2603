// Where a serialised page can name a character by reference, and where it
// cannot: a table of pages, with ASCII as the encoding.
#include <gtest/gtest.h>

#include "web/logic/charrefs.h"

namespace {

TEST(CharRefs, ReferencesStandInTextAndQuotedValuesOnly) {
  struct Case {
    std::u32string page, referenced, unkept;
  };
  const Case cases[] = {
      {U"<p>łódź</p>", U"<p>&#322;&#243;d&#378;</p>", U""},
      {U"<p>😀</p>", U"<p>&#128512;</p>", U""},  // beyond the 16-bit plane: one reference
      {U"<img alt=\"ω\" title='ω'>", U"<img alt=\"&#969;\" title='&#969;'>", U""},
      // The text after a literal element is text again.
      {U"<script>var s=\"ω\";</script><p>ω</p>", U"<script>var s=\"ω\";</script><p>&#969;</p>", U"ω"},
      {U"<STYLE>p:after{content:\"€\"}</Style >€", U"<STYLE>p:after{content:\"€\"}</Style >&#8364;", U"€"},
      {U"<!-- ł --><p>ł</p><!---->ł", U"<!-- ł --><p>&#322;</p><!---->&#322;", U"ł"},
      // A script holding a look-alike of its end tag runs on to the real one.
      {U"<script>a=\"</scripts>ł\"</script>ł", U"<script>a=\"</scripts>ł\"</script>&#322;", U"ł"},
      {U"<noscript><p>é</p></noscript>", U"<noscript><p>é</p></noscript>", U"é"},
      {U"<plaintext></plaintext>é", U"<plaintext></plaintext>é", U"é"},
      {U"<textarea>é</textarea><title>é</title>", U"<textarea>&#233;</textarea><title>&#233;</title>", U""},
      // Names and unquoted values take no reference; a name only looks like a
      // literal element's.
      {U"<a data-é=\"é\">é</a>", U"<a data-é=\"&#233;\">&#233;</a>", U"é"},
      {U"<scripts>é</scripts>", U"<scripts>&#233;</scripts>", U""},
      {U"<br/><p>é ł é</p>", U"<br/><p>&#233; &#322; &#233;</p>", U""},
      {U"<p>ł</p><!-- é ł é", U"<p>&#322;</p><!-- é ł é", U"éł"},  // each once, in order
  };
  const auto ascii = [](char32_t c) { return c < 0x80; };
  for (const Case& c : cases) {
    const web::ReferencedPage page = web::ReferenceUnheld(c.page, ascii);
    EXPECT_EQ(page.html, c.referenced) << testing::PrintToString(c.page);
    EXPECT_EQ(page.unkept, c.unkept) << testing::PrintToString(c.page);
  }
}

}  // namespace
