#pragma once

#include <cstdint>
#include <string>

namespace standin {

// The simulator's name for a control number ("AP_MASTER" for 65580); empty when unknown.
std::string controlName(int32_t control);
// The number for a name (case ignored); -1 when unknown.
int32_t controlNumber(const std::string& name);

} // namespace standin
