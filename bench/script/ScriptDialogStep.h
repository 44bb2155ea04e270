// The fields of a transformation job as the step `dialog` sets and prints
// them: FIELD=VALUE, arrays comma-separated.
#pragma once

#include <string>
#include <vector>

namespace mvd {
struct TTransformJob;
}

namespace mvd::script {

// Sets one field from its text; false with a reason for an unknown field
// or a value that is no number.
bool SetJobField(TTransformJob& job, const std::string& assignment, std::string& reason);
// "FIELD=VALUE" for every field in record order.
std::vector<std::string> JobFieldLines(const TTransformJob& job);

} // namespace mvd::script
