#pragma once
#include <stdexcept>
#include <string>

namespace tessivor {

// An error that stops an operation and is shown to the user as it stands:
// its message already names the file and what is wrong with it.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tessivor
