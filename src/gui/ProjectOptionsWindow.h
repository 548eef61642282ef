#pragma once
// "Project Options": every setting of the active project on its tabs (direct,
// modem, network and packet connections of both logger generations, data
// processing, charts and CSV files, sounds). The controls show and edit a
// TProjectOptionsModel; checking a use-default box fills and disables the
// controls it governs. OK takes the values into the project (a refused baud rate
// or port keeps the old one, with its message), writes the settings file and
// applies the project again.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "projects/ProjectOptionsModel.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class TMainWindow;

class TProjectOptionsWindow : public QDialog {
public:
    explicit TProjectOptionsWindow(TMainWindow& window);
    ~TProjectOptionsWindow() override;

    TProjectOptionsModel& Model() { return *FModel; }
    QTabWidget* Tabs() const { return FTabs; }
    // Shows the model's values in every control.
    void LoadControls();
    // OK: false when the settings file could not be written.
    bool OkClick();

private:
    QSpinBox* IntBox(int32_t& field, int min, int max, const QString& name);
    QCheckBox* Check(const QString& caption, bool& field, const QString& name);
    QLineEdit* TextBox(std::string& field, const QString& name);
    QWidget* FileField(std::string& field, const QString& name, const QString& filter);
    QCheckBox* UseDefault(const QString& caption, bool& field, std::function<void(bool)> set,
                          std::vector<QWidget*> governed, const QString& name);
    QWidget* ConnectionTab(TConnectionKind kind);
    QGroupBox* ConnectionGroup(TConnectionKind kind, int generation);
    QWidget* DataProcessingTab();
    QWidget* ChartsTab();
    QWidget* AudioTab();
    void Changed();  // a use-default box or a speed changed what other controls show

    struct TGoverned {
        const bool* UseDefault;
        std::vector<QWidget*> Widgets;
    };

    TMainWindow& FWindow;
    std::unique_ptr<TProjectOptionsModel> FModel;
    QTabWidget* FTabs = nullptr;
    std::vector<std::function<void()>> FLoaders;
    std::vector<TGoverned> FGoverned;
    bool FLoading = false;
};
