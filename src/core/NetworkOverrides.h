#pragma once

#include <optional>
#include <string>
#include <vector>

// What tests give the network client and the player so that they reach a local stand-in for the
// service, all in one value: a certificate authority trusted in place of the system's, and
// "host:port:address:port" entries that send the requests for a host to another address. The
// program itself gives none.
struct NetworkOverrides {
    std::optional<std::string> caFile;
    std::vector<std::string> connectTo;
};
