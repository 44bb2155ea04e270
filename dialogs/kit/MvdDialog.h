// The dialog convention every dialog of the program follows: no help
// button, "OK" and "Abbrechen", modal results with the numbers the program
// has always used, the wizard-step and "Schließen" variants, previews scaled
// to the screen and the memory of the last confirmed page.
#pragma once

#include "DialogPages.h"

#include <QDialog>

#include <string>

class QHBoxLayout;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace mvd {

// Modal results as the program's callers test them.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrRetry = 4, mrYes = 6, mrNo = 7 };

class TMvdDialog : public QDialog, public TDialogPageForm {
    Q_OBJECT

public:
    explicit TMvdDialog(QWidget* parent = nullptr);

    // 0 when the dialog is opened on its own; n of WizardSteps in a wizard.
    int WizardStep = 0;
    int WizardSteps = 0;

    QPushButton* OKbtn = nullptr;
    QPushButton* cancelbtn = nullptr;
    QPushButton* Zurueckbtn = nullptr; // "<< Zurück", wizard steps only
    QPushButton* Schliessenbtn = nullptr; // "Schließen", dialogs that prepare a transformation

    // Where the dialog's content goes, above the buttons.
    QVBoxLayout* Body() const { return m_body; }
    QHBoxLayout* ButtonRow() const { return m_buttons; }

    // In a wizard step OK reads "Weiter >>" and the caption names the step;
    // "<< Zurück" is shown when back is true.
    void SetWizardStep(int step, int steps, const QString& caption, bool back);
    void ShowCloseButton();

    // The page memory: the form's component name is its object name.
    std::string DialogName() const override;
    void ShowPage(const std::string& controlName, const std::string& pageName) override;
    // Restores the remembered page; called at the end of showing.
    void RestorePage();
    // Remembers the active page of the page control on OK.
    void StorePage(const QTabWidget* pages);

    // A preview's pixel length scaled as the dialogs scale.
    static int Scaled(int pixels);

protected:
    // Writes the dialog's values; false keeps the dialog open. OK,
    // "<< Zurück" and "Schließen" store through it.
    virtual bool StoreValues() { return true; }
    virtual void OKbtnClick();

private:
    void StoreAndClose(int result);

    QVBoxLayout* m_body = nullptr;
    QHBoxLayout* m_buttons = nullptr;
};

// Every dialog of the program, its own and Qt's message boxes and
// choosers alike, opens wholly on its screen: one larger than the screen is
// made smaller as far as its contents allow, and it is moved inside.
// Installed once for the application.
void InstallDialogPlacement();
// Fits a window into the free area of its screen now.
void FitOnScreen(QWidget* window);

} // namespace mvd
