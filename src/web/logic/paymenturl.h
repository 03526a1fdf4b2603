// The payment page's address: the web-payment endpoint on the host named by
// the engine setting PaymentHost, the query "?cmd=_xclick" and the action's
// fields in a fixed order. Values go in as the action gives them, without
// encoding: a field holding "&" splits the query there, which books rely on
// to pass further keys.
#pragma once

#include <string>
#include <string_view>

#include "book/actionparams.h"

namespace web {

// `host` is a URL ("https://pay.example/") or a bare host name; the path
// "/cgi-bin/webscr" replaces whatever path it has.
std::string PaymentUrl(std::string_view host, const book::PayPalParam& p);

}  // namespace web
