/*
 * Turns a file choice into a path picked in Qt's file dialog, and splits a path into its folder
 * and its name. A folder choice goes straight to the directory picker. Other choices open a dialog
 * that starts on the proposed name inside the given folder, in save or open mode, and give an
 * empty string when the user cancels or picks nothing.
 */
#include "FileChooser.h"

#include "Hooks.h"

#include <QDir>
#include <QFileDialog>

namespace mvd {

void SplitFolderAndName(const std::string& path, std::string& folder, std::string& name)
{
    // Splits at the last slash and keeps the slash in the folder: "a/b/c.mvd" gives "a/b/" and
    // "c.mvd"; "c.mvd" gives "" and "c.mvd".
    const size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ChooseFileWithDialog(QWidget* parent, const TFileChoice& choice)
{
    const QString title = QString::fromStdString(choice.Title);
    const QString folder = QString::fromStdString(choice.Folder);
    if (choice.Mode == TFileChoice::PickFolder)
        return QFileDialog::getExistingDirectory(parent, title, folder).toStdString();
    QString start = folder;
    // With a folder the proposed name is joined to it ("works" and "x.mvd" give "works/x.mvd");
    // without a folder the dialog starts on the bare name.
    if (!choice.ProposedName.empty())
        start = folder.isEmpty() ? QString::fromStdString(choice.ProposedName)
                                 : QDir(folder).filePath(QString::fromStdString(choice.ProposedName));
    QFileDialog dialog(parent, title, start, QString::fromStdString(choice.Filter));
    if (choice.Mode == TFileChoice::SaveFile) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The overwrite question is the writer's own.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!choice.DefaultSuffix.empty())
        dialog.setDefaultSuffix(QString::fromStdString(choice.DefaultSuffix));
    // A cancelled dialog and an empty selection both give an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    return dialog.selectedFiles().front().toStdString();
}

} // namespace mvd
