// The file and folder chooser of the program: Qt's file dialog, started in
// the folder the command names with the name it proposes.
#pragma once

#include <string>

class QWidget;

namespace mvd {

struct TFileChoice;

std::string ChooseFileWithDialog(QWidget* parent, const TFileChoice& choice);

// The folder part of a path with its "/", and the name after it.
void SplitFolderAndName(const std::string& path, std::string& folder, std::string& name);

} // namespace mvd
