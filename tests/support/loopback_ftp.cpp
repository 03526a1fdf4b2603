// Starts and stops the pyftpdlib server of loopback_ftp.py.
#include "loopback_ftp.h"

namespace testsupport {

LoopbackFtpServer::LoopbackFtpServer(const std::string& root, const std::string& user, const std::string& password)
    : server_("loopback_ftp.py", {root, user, password}) {}

}  // namespace testsupport
