// The payment page's address from the action's fields.
#include <gtest/gtest.h>

#include "book/actionparams.h"
#include "web/logic/paymenturl.h"

namespace {

// Cuts an action's parameter string at the byte 0xE7 into fields, builds the payment page address
// from them and a host setting, and compares the result with the full expected text. CutPayPal
// does the cutting and PaymentUrl the joining, so a failure may come from either. Empty or missing
// fields keep their key with nothing after "=", so the query has the same keys in the same order
// in all four cases. The host setting gives scheme, host and port; https is put in front when it
// names no scheme.
TEST(PaymentUrl, FieldsInTheirOrderOnTheHostSetting) {
  const std::string E7 = "\xE7";
  // These fixed parameters stand between cancel_return and currency_code in each expected address.
  const std::string tail = "&rm=2&lc=US&no_shipping=1";
  struct Case {
    const char* what;
    std::string host;
    std::string param;
    std::string url;
  } cases[] = {
      {"all seven", "https://pay.test/",
       "me@x.org" + E7 + "Book" + E7 + "7" + E7 + "9.99" + E7 + "http://r/ok" + E7 + "http://r/no" + E7 + "EUR",
       "https://pay.test/cgi-bin/webscr?cmd=_xclick&business=me@x.org&item_name=Book&item_number=7"
       "&amount=9.99&return=http://r/ok&cancel_return=http://r/no" + tail + "&currency_code=EUR&bn=PP-BuyNowBF"},
      {"empty cancel and currency fields", "https://pay.test",
       "me" + E7 + "Book" + E7 + "7" + E7 + "1" + E7 + "http://r/ok" + E7 + E7,
       "https://pay.test/cgi-bin/webscr?cmd=_xclick&business=me&item_name=Book&item_number=7"
       "&amount=1&return=http://r/ok&cancel_return=" + tail + "&currency_code=&bn=PP-BuyNowBF"},
      {"an & splits the query as it stands", "pay.test",
       "me" + E7 + "Tea & Cake" + E7 + "1" + E7 + "2" + E7 + "" + E7 + "" + E7 + "USD",
       "https://pay.test/cgi-bin/webscr?cmd=_xclick&business=me&item_name=Tea & Cake&item_number=1"
       "&amount=2&return=&cancel_return=" + tail + "&currency_code=USD&bn=PP-BuyNowBF"},
      {"the host's own path is replaced", "http://127.0.0.1:8080/some/path", "",
       "http://127.0.0.1:8080/cgi-bin/webscr?cmd=_xclick&business=&item_name=&item_number="
       "&amount=&return=&cancel_return=" + tail + "&currency_code=&bn=PP-BuyNowBF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(web::PaymentUrl(c.host, book::CutPayPal(c.param)), c.url) << c.what;
}

}  // namespace
