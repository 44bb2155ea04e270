// What the choosers of printed and exported files start with: a folder
// that exists and the work's own name.
#pragma once

#include <string>

namespace mvd {

// The folder such a chooser starts in, with "/" at the end: the command's
// own working folder, else the folder for works, the user's documents
// folder and the home folder, the first that exists; empty when none does.
std::string OutputFolder(const std::string& ownFolder);
// The name it proposes (UTF-8): the work file's name, else the work's
// title, with the extension (".pdf"); empty for a work with neither.
std::string OutputFileName(const std::string& extension);

} // namespace mvd
