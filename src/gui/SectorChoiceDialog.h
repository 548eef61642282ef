#pragma once
// "Select Sector To download": the memory sector of a Gen. 2 logger to download
// on its own (sector 0 holds no recording, so 1 ... 255), then the site download
// of that sector alone on the logger worker. Its site file carries the sector in
// its name.

#include <QDialog>

class QSpinBox;
class TMainWindow;

class TSectorChoiceDialog : public QDialog {
    Q_OBJECT

public:
    TSectorChoiceDialog(QWidget* parent, int sector);
    int Sector() const;
    void SetSector(int sector);

private:
    QSpinBox* FSector;
};

inline constexpr int FirstDownloadSector = 1;
inline constexpr int LastDownloadSector = 255;

// The site download of one sector: false (with the reason shown) when nothing
// was started.
bool DownloadSector(TMainWindow& window, int sector);
// The menu entry: the dialog, then the download of the chosen sector.
void SelectSectorToDownload(TMainWindow& window);
