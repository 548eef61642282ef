#pragma once
// "Unpack Project": the packed project to extract, the name it is registered
// under and the folder it goes to. Ok extracts it, registers and activates the
// project and, in the full edition, shows the project options for review.

#include <QDialog>
#include <string>

class TMainWindow;
class TProjectNameFolderFields;

class TUnpackProjectWindow : public QDialog {
public:
    explicit TUnpackProjectWindow(TMainWindow& window);

    // The packed project, with the name (its file name up to the first ".") and
    // the folder proposed.
    void SetProjectFileName(const std::string& packedProjectFile);
    const std::string& ProjectFileName() const { return FProjectFileName; }
    TProjectNameFolderFields& Fields() { return *FFields; }
    // After a successful unpack the options window is shown for review (full
    // edition); off where nobody could answer it.
    bool ReviewOptions = true;

    // Ok: true when the project was unpacked and is active.
    bool OkClick();

private:
    TMainWindow& FWindow;
    TProjectNameFolderFields* FFields;
    std::string FProjectFileName;
};
