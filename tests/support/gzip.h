// Bytes compressed as a gzip file (one member), for the tests of what reads gzip.
#pragma once

#include <string>

namespace wd::test {

std::string gzip(const std::string& data);

}  // namespace wd::test
