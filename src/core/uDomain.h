// Domain keys and hosts of page addresses.
#pragma once

#include <string>
#include <string_view>

// The domain key of a page address: what follows the first dot of the host, upper case, without
// port or path; when that is a known suffix, the label before the first dot stays in front of it.
std::string ExtractDomain(std::string_view address);

// The address up to the first "/" behind its first dot.
std::string ExtractHost(std::string_view address);
