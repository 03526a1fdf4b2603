/*
 * Reduces the host setting to scheme and host, then appends the endpoint path and the query
 * fields.
 */
#include "web/logic/paymenturl.h"

#include "base/strings.h"

namespace web {

std::string PaymentUrl(std::string_view host, const book::PayPalParam& p) {
  std::string base = base::Trim(host);
  size_t scheme = base.find("://");
  if (scheme == std::string::npos) {
    base = "https://" + base;
    scheme = 5;
  }
  size_t path = base.find('/', scheme + 3);
  if (path != std::string::npos) base.erase(path);
  std::string url = base + "/cgi-bin/webscr?cmd=_xclick";
  url += "&business=" + p.business;
  url += "&item_name=" + p.itemName;
  url += "&item_number=" + p.itemNumber;
  url += "&amount=" + p.amount;
  url += "&return=" + p.returnUrl;
  url += "&cancel_return=" + p.cancelUrl;
  url += "&rm=2";
  url += "&lc=US";
  url += "&no_shipping=1";
  url += "&currency_code=" + p.currency;
  url += "&bn=PP-BuyNowBF";
  return url;
}

}  // namespace web
